#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "reduce/engines/ods/ContentWalk.h"
#include "reduce/package/PartBound.h"

namespace package {
class ZipArchive;
}  // namespace package

namespace ods {

// One sheet of a spreadsheet: what a pass over it found and where it is to be cut.
struct OdsSheet {
    TableFacts facts;
    TableCut cut;

    // True when the cut leaves out or shortens anything of the sheet.
    bool needsRewrite() const;
};

// An OpenDocument spreadsheet or template package (ods, ots), read once when opened. Throws
// PackageNotTaken for what the office should read instead (not a zip, another kind of
// document, encrypted), PackageDamaged for a package that cannot be read, and AutomationError
// for a signed one, which no change may touch.
class OdsPackage {
  public:
    explicit OdsPackage(const QString& path, std::uint64_t partBound = package::kDefaultPartBound);
    ~OdsPackage();

    QList<OdsSheet>& sheets() { return sheets_; }

    // Writes the package to target with every sheet cut as set; every other entry keeps its
    // name, place, compression method and compressed bytes, so the mimetype entry stays first
    // and stored. Nothing is left at target when this fails.
    void save(const QString& target);

  private:
    std::unique_ptr<package::ZipArchive> archive_;
    std::uint64_t bound_;
    std::uint64_t contentEntry_ = 0;
    QList<OdsSheet> sheets_;
};

}  // namespace ods
