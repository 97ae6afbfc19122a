#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "reduce/engines/xls/WorkbookScan.h"

// libgsf's input and output, named here without its headers.
typedef struct _GsfInput GsfInput;
typedef struct _GsfOutput GsfOutput;

namespace compound {
class CompoundFile;
}  // namespace compound

namespace xls {

// An Excel 97-2003 workbook or template (xls, xlt), read once when opened. Throws
// PackageNotTaken for what the office should read instead (no compound file, Excel 95 and
// older, encrypted) and PackageDamaged for a workbook that cannot be read.
class XlsPackage {
  public:
    explicit XlsPackage(const QString& path);
    ~XlsPackage();

    // The worksheets in the workbook's order; chart, macro and dialog sheets are not among them
    // and are copied as they are.
    int worksheetCount() const { return int(worksheets_.size()); }
    const QString& worksheetName(int index) const;
    Substream& worksheet(int index);

    // Writes the workbook to target with every worksheet cut as set: the workbook stream is
    // rewritten, every other stream and storage of the compound file keeps its name, class id
    // and bytes. A workbook the cut does not change is copied as it is. Nothing is left at
    // target when this fails.
    void save(const QString& target);

  private:
    void writeWorkbookStream(GsfOutput* output);

    QString path_;
    std::unique_ptr<compound::CompoundFile> file_;
    GsfInput* workbook_ = nullptr;  // owned by file_
    WorkbookLayout layout_;
    std::vector<int> worksheets_;  // indexes into layout_.sheets
};

}  // namespace xls
