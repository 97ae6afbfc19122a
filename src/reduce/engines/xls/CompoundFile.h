#pragma once

#include <gsf/gsf.h>

#include <QString>
#include <functional>
#include <memory>

namespace xls {

// Drops a GObject reference (libgsf's inputs and outputs are GObjects).
struct GObjectUnref {
    void operator()(void* object) const;
};
template <class T>
using GsfRef = std::unique_ptr<T, GObjectUnref>;

// A compound file (the container of Excel 97-2003 workbooks) opened with libgsf. Opening
// throws PackageNotTaken for a file that is no compound file or holds no BIFF8 workbook stream
// (Excel 95 and older keep theirs as "Book").
class CompoundFile {
  public:
    explicit CompoundFile(const QString& path);
    ~CompoundFile();

    // The workbook stream, read from wherever the caller seeks.
    GsfInput* workbookStream() const { return workbook_.get(); }

    // Writes a compound file to target that holds every storage and stream of this one with the
    // same names, class ids and bytes, in the same order, except the workbook stream, whose
    // bytes writeWorkbook gives. Nothing is left at target when this throws.
    void saveCopy(const QString& target, const std::function<void(GsfOutput*)>& writeWorkbook);

  private:
    GsfRef<GsfInput> source_;
    GsfRef<GsfInfile> root_;
    GsfRef<GsfInput> workbook_;
    QString workbookName_;
};

}  // namespace xls
