/*
 * Copies a zip package entry by entry through libzip into a ZipWriter. Each entry's bytes come
 * from one of three places: a replacement made by NewEntry, the data of a stored entry deflated on
 * the way, or the entry's compressed bytes copied as they are. writePackageCopy and
 * measurePackageCopy both run copyEntries, one into a file and one into a writer that only counts.
 * The measured size is therefore the size a written copy would have. Failures inside copyEntries
 * become a description, which the callers wrap in AutomationError.
 */
#include "reduce/package/PackageCopy.h"

#include <QFileInfo>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/package/ZipArchive.h"
#include "reduce/package/ZipWriter.h"

namespace package {

namespace {

// Pictures in these formats are compressed already: deflating them again only adds bytes.
bool compressedAlready(const QByteArray& name) {
    // Lowercased so that ".PNG" and ".png" match alike.
    const QByteArray lower = name.toLower();
    for (const char* extension :
         {".png", ".jpg", ".jpeg", ".jpe", ".gif", ".emz", ".wmz", ".wdp"}) {
        if (lower.endsWith(extension)) return true;
    }
    return false;
}

// Adds every entry of archive to writer's package, as writePackageCopy says, and writes it out.
// The failure's description, empty when all went well.
QString copyEntries(ZipWriter& writer, const ZipArchive& archive,
                    const std::map<std::uint64_t, NewEntry>& replaced,
                    const std::function<QString()>& failureOf,
                    std::optional<zip_uint32_t> deflateStoredAt) {
    zip_t* out = writer.handle();
    QString error;
    try {
        for (std::uint64_t i = 0; i < archive.entryCount(); ++i) {
            const zip_stat_t st = archive.stat(i);
            const QByteArray name = archive.rawName(i);
            zip_source_t* source = nullptr;
            // When the stat does not carry a method, deflate is assumed.
            zip_int32_t method =
                (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_DEFLATE;
            zip_uint32_t level = 0;  // copied entries keep their bytes: no level applies
            // replaced is keyed by the entry's index in archive.
            const auto fresh = replaced.find(i);
            if (fresh != replaced.end()) {
                source = fresh->second.source(out);
                if (!source) throw AutomationError(writer.errorText());
                method = ZIP_CM_DEFLATE;
                level = fresh->second.level;
            } else if (deflateStoredAt && method == ZIP_CM_STORE && (st.valid & ZIP_STAT_SIZE) &&
                       st.size > 0 && !compressedAlready(name)) {
                // Its bytes as they are, deflated on the way.
                source = zip_source_zip(out, archive.handle(), i, 0, 0, -1);
                // Flags 0 give the entry's uncompressed bytes, which libzip then deflates at the
                // chosen level. Only stored, non-empty entries of known size whose names do not
                // mark an already compressed picture take this path.
                if (!source) throw AutomationError(writer.errorText());
                method = ZIP_CM_DEFLATE;
                level = *deflateStoredAt;
            } else {
                // The whole entry as it is stored: libzip copies its compressed bytes.
                source = zip_source_zip(out, archive.handle(), i, ZIP_FL_COMPRESSED, 0, -1);
                if (!source) throw AutomationError(writer.errorText());
            }
            const zip_int64_t added = zip_file_add(out, name.constData(), source, ZIP_FL_ENC_GUESS);
            // On failure libzip leaves the source with the caller, so it is freed here. On success
            // the archive owns it.
            if (added < 0) {
                zip_source_free(source);
                throw AutomationError(writer.errorText());
            }
            const auto at = zip_uint64_t(added);
            // A copied entry keeps the method it had, so its compressed bytes go out unchanged.
            // Replaced and newly deflated entries get ZIP_CM_DEFLATE at their level. The time is
            // set only when the stat carries one.
            if (zip_set_file_compression(out, at, method, level) < 0 ||
                ((st.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(out, at, st.mtime, 0) < 0)) {
                throw AutomationError(writer.errorText());
            }
            zip_uint8_t os = 0;
            zip_uint32_t attributes = 0;
            // The host system and attribute bits are carried over when the original entry reports
            // them.
            if (zip_file_get_external_attributes(archive.handle(), i, 0, &os, &attributes) == 0) {
                zip_file_set_external_attributes(out, at, 0, os, attributes);
            }
        }
        // If commit fails, failureOf is asked first, since it may know why a new entry's data
        // failed. The writer's own text is the fallback.
        if (writer.commit()) {
            return {};
        }
        if (failureOf) error = failureOf();
        if (error.isEmpty()) error = writer.errorText();
    } catch (const std::exception& e) {
        error = describe(e);
    }
    // Callers treat an empty string as success, so a failure with no words still gets a
    // description.
    return error.isEmpty() ? QStringLiteral("unknown failure") : error;
}

}  // namespace

// Both checks run before any ZipWriter is made, so a missing folder, or a folder given as the
// target, is reported in plain words.
void writePackageCopy(const ZipArchive& archive, const QString& target,
                      const std::map<std::uint64_t, NewEntry>& replaced,
                      const std::function<QString()>& failureOf,
                      std::optional<zip_uint32_t> deflateStoredAt) {
    const QString path = QFileInfo(target).absoluteFilePath();
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        throw AutomationError(
            QStringLiteral("The folder %1 does not exist.").arg(QFileInfo(path).absolutePath()));
    }
    if (QFileInfo(path).isDir()) {
        throw AutomationError(QStringLiteral("%1 is a folder, not a file path.").arg(path));
    }
    ZipWriter writer(path);
    const QString error = copyEntries(writer, archive, replaced, failureOf, deflateStoredAt);
    if (!error.isEmpty()) {
        throw AutomationError(QStringLiteral("%1 could not be written: %2").arg(path, error));
    }
}

std::uint64_t measurePackageCopy(const ZipArchive& archive,
                                 const std::map<std::uint64_t, NewEntry>& replaced,
                                 const std::function<QString()>& failureOf,
                                 std::optional<zip_uint32_t> deflateStoredAt) {
    // A writer that counts the bytes of the package instead of writing them; size() then reports
    // the total.
    ZipWriter writer{ZipWriter::CountOnly{}};
    const QString error = copyEntries(writer, archive, replaced, failureOf, deflateStoredAt);
    if (!error.isEmpty()) {
        throw AutomationError(QStringLiteral("The copy could not be made: %1").arg(error));
    }
    return writer.size();
}

}  // namespace package
