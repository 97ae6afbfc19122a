#pragma once

#include <zip.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace package {

class ZipArchive;

// An entry written anew: makes its data source on the archive being written (nullptr when it
// cannot), which is deflated at the given level.
struct NewEntry {
    std::function<zip_source_t*(zip_t* out)> source;
    zip_uint32_t level = 6;
};

// Writes a copy of archive to target: every entry in its order with its name, compression
// method, compressed bytes, time and attributes, except the entries of replaced, which are
// written from their new data. With deflateStoredAt, an entry stored without compression is
// deflated at that level instead (its content the same). failureOf names why a new entry's
// data failed, if it knows. Throws AutomationError; nothing is left at target when this fails.
void writePackageCopy(const ZipArchive& archive, const QString& target,
                      const std::map<std::uint64_t, NewEntry>& replaced,
                      const std::function<QString()>& failureOf = {},
                      std::optional<zip_uint32_t> deflateStoredAt = std::nullopt);

// The size in bytes of the copy writePackageCopy would write, worked out the same way without
// writing anything.
std::uint64_t measurePackageCopy(const ZipArchive& archive,
                                 const std::map<std::uint64_t, NewEntry>& replaced,
                                 const std::function<QString()>& failureOf = {},
                                 std::optional<zip_uint32_t> deflateStoredAt = std::nullopt);

}  // namespace package
