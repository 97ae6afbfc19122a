#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "reduce/engines/ooxml/PackageParts.h"
#include "reduce/engines/ooxml/SheetScan.h"
#include "reduce/engines/ooxml/SheetSplice.h"

namespace package {
class ZipArchive;
}  // namespace package

namespace ooxml {

// One worksheet of a package: what a pass over it found and where it is to be cut.
struct OoxmlSheet {
    QString name;
    QString partName;
    std::uint64_t entry = 0;
    SheetFacts facts;
    SheetCut cut;

    // The cut as it is written: with the block the sheet keeps, so that the dimension never
    // claims more, also where the cut itself removes nothing.
    SheetCut writtenCut() const;
    // True when the written cut leaves out or clips anything of the part.
    bool needsRewrite() const;
};

// A transitional Office Open XML workbook package (xlsx, xlsm, xltx, xltm), read once when
// opened: the package structure, the shared strings, notes, drawings and every worksheet.
// Throws PackageNotTaken for what the office should read instead, PackageDamaged for a
// package that cannot be read.
class OoxmlPackage {
  public:
    explicit OoxmlPackage(const QString& path,
                          std::uint64_t partBound = package::kDefaultPartBound);
    ~OoxmlPackage();

    QList<OoxmlSheet>& worksheets() { return sheets_; }

    // Writes the package to target with every worksheet cut as set; every other entry keeps
    // its name, place, compression method and compressed bytes. Nothing is left at target
    // when this fails.
    void save(const QString& target);

  private:
    void readSheetRelations(OoxmlSheet& sheet);

    std::unique_ptr<package::ZipArchive> archive_;
    std::uint64_t bound_;
    QList<OoxmlSheet> sheets_;
};

}  // namespace ooxml
