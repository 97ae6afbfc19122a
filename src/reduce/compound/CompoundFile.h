#pragma once

#include <gsf/gsf.h>

#include <QString>
#include <functional>
#include <memory>

namespace compound {

// Drops a GObject reference (libgsf's inputs and outputs are GObjects).
struct GObjectUnref {
    void operator()(void* object) const;
};
template <class T>
using GsfRef = std::unique_ptr<T, GObjectUnref>;

// A compound file (the container of Excel 97-2003 workbooks and of encrypted Office Open XML
// packages) opened with libgsf. Opening throws PackageNotTaken for a file that is none.
class CompoundFile {
  public:
    explicit CompoundFile(const QString& path);
    ~CompoundFile();

    // True when the root storage lists an entry of this name (in any case).
    bool hasEntry(const char* name) const;
    // Opens the stream of this name in the root storage (in any case), read from wherever the
    // caller seeks, for saveCopy to replace; null when there is no such stream. Throws
    // PackageDamaged for one that is listed but cannot be read.
    GsfInput* openStream(const char* name);

    // Writes a compound file to target that holds every storage and stream of this one with the
    // same names, class ids and bytes, in the same order, except the stream openStream opened,
    // whose bytes writeStream gives. Nothing is left at target when this throws.
    void saveCopy(const QString& target, const std::function<void(GsfOutput*)>& writeStream);

  private:
    GsfRef<GsfInput> source_;
    GsfRef<GsfInfile> root_;
    GsfRef<GsfInput> stream_;
};

// True when the file at path is a compound file holding an encrypted Office Open XML package,
// as Office writes a workbook saved with a password to open it.
bool isEncryptedPackage(const QString& path);

}  // namespace compound
