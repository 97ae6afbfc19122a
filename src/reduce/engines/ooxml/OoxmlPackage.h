#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "reduce/SpreadsheetAutomation.h"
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
// opened: the package structure, the shared strings, notes, drawings and every worksheet, and
// unless the formats are kept, what refers to the cell formats of the styles part.
// Throws PackageNotTaken for what the office should read instead, PackageDamaged for a
// package that cannot be read.
class OoxmlPackage {
  public:
    explicit OoxmlPackage(const QString& path, std::uint64_t partBound = package::kDefaultPartBound,
                          bool keepFormats = false);
    ~OoxmlPackage();

    QList<OoxmlSheet>& worksheets() { return sheets_; }

    // Writes the package to target with every worksheet cut as set; every other entry keeps
    // its name, place, compression method and compressed bytes. Unless the formats are kept,
    // the cell formats (cellXfs) that no kept cell, row or column names go and identical ones
    // are merged, and so do the custom named styles, fonts, fills, borders and number formats
    // that nothing left uses: the styles part is rewritten, and every worksheet is given the
    // new format numbers. Nothing is left at target when this fails.
    void save(const QString& target);
    // The size in bytes save() would write, worked out the same way without writing anything.
    std::uint64_t measureSave();

    // What the last save did with the formats.
    const FormatReport& savedFormats() const { return formatReport_; }

  private:
    struct FormatWork;
    void readSheetRelations(OoxmlSheet& sheet);
    void readFormatReferences(const QString& workbookPart,
                              const QList<Relationship>& workbookRelations);
    void leaveFormats(const QString& why);
    FormatWork planFormats() const;
    // Saves to target, or only measures the copy for none; the size measured.
    std::uint64_t write(const QString* target);

    std::unique_ptr<package::ZipArchive> archive_;
    std::uint64_t bound_;
    QList<OoxmlSheet> sheets_;

    bool keepFormats_;
    // Why the formats stay as they are, as far as the package's other parts tell.
    QString formatsLeft_;
    QString stylesPart_;
    std::optional<std::uint64_t> stylesEntry_;
    // What the other parts use of the styles: named styles by name, number formats by id.
    QSet<QString> tableCellStyles_;
    std::set<std::uint32_t> numberFormatIds_;
    bool macros_ = false;
    FormatReport formatReport_;
};

}  // namespace ooxml
