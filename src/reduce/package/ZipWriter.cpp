/*
 * Creates zip packages through libzip in one of two modes: onto a file at a path, or into a
 * Counter source that keeps no bytes and only tracks the furthest position written, so the size a
 * package would take is known without writing a file. Either constructor leaves zip_ open for
 * callers to add entries through handle(). commit() closes the archive, and until that succeeds
 * the destructor discards it and, for a file writer, removes the file. size() reads the figure the
 * Counter records when libzip commits, so it is 0 before a successful commit() and for a file
 * writer.
 */
#include "reduce/package/ZipWriter.h"

#include <QFile>

#include "reduce/SpreadsheetAutomation.h"

namespace package {

ZipWriter::ZipWriter(const QString& path) : path_(path) {
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // Removing path here keeps the rule that a writer which cannot be made leaves no package
        // file behind.
        QFile::remove(path);
        throw AutomationError(QStringLiteral("%1 could not be written: %2").arg(path, text));
    }
}

// A package's bytes counted, not kept: libzip writes them in order and goes back only to
// rewrite headers it wrote already, so the size is the furthest byte written.
struct ZipWriter::Counter {
    // Where the next write lands; it moves back when libzip seeks to rewrite a header.
    std::uint64_t position = 0;
    // The furthest byte written so far, which is the package size.
    std::uint64_t size = 0;
    // Copied from size only on commit, so a rolled-back write never shows as a size.
    std::uint64_t committed = 0;
    zip_error_t error;

    // Serves libzip's source commands for an archive that starts empty and whose writes are only
    // measured. Example: writing 100 bytes gives position 100 and size 100; seeking back to 10 and
    // rewriting 30 bytes gives position 40 while size stays 100.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
        auto* c = static_cast<Counter*>(state);
        switch (command) {
            case ZIP_SOURCE_BEGIN_WRITE:
                c->position = c->size = 0;
                return 0;
            case ZIP_SOURCE_WRITE:
                c->position += length;
                c->size = std::max(c->size, c->position);
                return zip_int64_t(length);
            // The helper reads the offset and whence from data, checks the target against size and
            // sets error when it falls outside, which the ERROR command then reports.
            case ZIP_SOURCE_SEEK_WRITE: {
                const zip_int64_t to =
                    zip_source_seek_compute_offset(c->position, c->size, data, length, &c->error);
                if (to < 0) return -1;
                c->position = zip_uint64_t(to);
                return 0;
            }
            case ZIP_SOURCE_TELL_WRITE:
                return zip_int64_t(c->position);
            case ZIP_SOURCE_COMMIT_WRITE:
                c->committed = c->size;
                return 0;
            case ZIP_SOURCE_ROLLBACK_WRITE:
            case ZIP_SOURCE_REMOVE:
                c->position = c->size = 0;
                return 0;
            // Reporting size 0 is what lets ZIP_CREATE treat the source as a new, empty archive.
            case ZIP_SOURCE_STAT: {
                // Nothing is there yet: the archive starts empty.
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->size = 0;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_OPEN:
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_READ:  // the archive starts empty: nothing to read
                return 0;
            // With nothing to read, only a seek that resolves inside zero bytes succeeds.
            case ZIP_SOURCE_SEEK:
                return zip_source_seek_compute_offset(0, 0, data, length, &c->error) < 0 ? -1 : 0;
            case ZIP_SOURCE_TELL:
                return 0;
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&c->error, data, length);
            // libzip decides from this bitmap that the source can be written as well as read.
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(
                    ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                    ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                    ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                    ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
                    ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
            default:
                zip_error_set(&c->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }
};

// counter_ exists before the source is made, since the callback gets its address as state.
ZipWriter::ZipWriter(CountOnly) : counter_(std::make_unique<Counter>()) {
    zip_error_init(&counter_->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_function_create(&Counter::callback, counter_.get(), &error);
    if (sink) {
        zip_ = zip_open_from_source(sink, ZIP_CREATE | ZIP_TRUNCATE, &error);
        // The source belongs to the archive only once the open succeeds; a failed open leaves it
        // to be freed here.
        if (!zip_) zip_source_free(sink);
    }
    // A throwing constructor never reaches the destructor, so both error structures are finished
    // here before the throw.
    if (!zip_) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_error_fini(&counter_->error);
        throw AutomationError(QStringLiteral("The package could not be measured: %1").arg(text));
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter() {
    if (!committed_) {
        zip_discard(zip_);
        // A counting writer has an empty path and no file to remove.
        if (!counter_) QFile::remove(path_);
    }
    if (counter_) zip_error_fini(&counter_->error);
}

std::uint64_t ZipWriter::size() const { return counter_ ? counter_->committed : 0; }

QString ZipWriter::errorText() const { return QString::fromUtf8(zip_strerror(zip_)); }

// For a counting writer, a successful close is what sends COMMIT_WRITE and so sets the committed
// size.
bool ZipWriter::commit() {
    // A failed close leaves the archive open, for the destructor to discard.
    committed_ = zip_close(zip_) == 0;
    return committed_;
}

}  // namespace package
