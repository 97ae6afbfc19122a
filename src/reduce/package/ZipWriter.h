#pragma once

#include <zip.h>

#include <QString>
#include <memory>

namespace package {

// A package being written to path. Until commit() succeeds, the writer owns what it has made:
// destroyed on any other way out, it discards the archive and removes the file, so no partial
// package is left behind.
class ZipWriter {
  public:
    // Creates or truncates path. Throws AutomationError when it cannot.
    explicit ZipWriter(const QString& path);
    // Writes nowhere and counts the bytes the package would take: size() after commit().
    struct CountOnly {};
    explicit ZipWriter(CountOnly);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    zip_t* handle() const { return zip_; }
    const QString& path() const { return path_; }
    // libzip's description of the last failure on this archive.
    QString errorText() const;

    // Writes the archive out. False when that failed; the writer still cleans up then.
    bool commit();
    // The size of the package written, for a writer that only counts.
    std::uint64_t size() const;

  private:
    struct Counter;
    QString path_;
    std::unique_ptr<Counter> counter_;
    zip_t* zip_ = nullptr;
    bool committed_ = false;
};

}  // namespace package
