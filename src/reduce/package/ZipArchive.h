#pragma once

#include <zip.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace package {

class ChunkPipe;

// A workbook package opened read-only. Throws PackageNotTaken for a file that is not a zip
// at all (an encrypted workbook is a compound file) and PackageDamaged for a zip that cannot
// be read or holds one name twice.
class ZipArchive {
  public:
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    zip_t* handle() const { return zip_; }
    const QString& path() const { return path_; }

    std::uint64_t entryCount() const { return count_; }
    // The entry's name as stored, byte for byte.
    QByteArray rawName(std::uint64_t index) const;
    // The entry of a part name (no leading "/"); part names compare case-insensitively.
    std::optional<std::uint64_t> find(const QString& partName) const;
    zip_stat_t stat(std::uint64_t index) const;

  private:
    QString path_;
    zip_t* zip_ = nullptr;
    std::uint64_t count_ = 0;
};

// Reads one entry's inflated bytes in pieces and refuses to give more than a bound, so that
// an entry that inflates without end stops with an error instead of filling the disk or memory.
// With readAhead a compressed entry is inflated on a thread of its own, a few pieces ahead, so
// that inflating and what the caller does with the bytes run on two cores; nothing else may
// use the archive then until the reader goes, as libzip reads an archive on one thread at a
// time.
class EntryReader {
  public:
    EntryReader(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                bool readAhead = false);
    ~EntryReader();
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // Fills up to size bytes; 0 at the end. Throws PackageDamaged.
    std::size_t read(char* data, std::size_t size);

  private:
    std::size_t inflate(char* data, std::size_t size);

    QString name_;
    zip_file_t* file_ = nullptr;
    std::uint64_t bound_;
    std::uint64_t total_ = 0;
    std::unique_ptr<ChunkPipe> ahead_;
};

}  // namespace package
