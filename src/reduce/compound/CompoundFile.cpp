/*
 * Reads and rewrites compound files through libgsf. The library is set up once per process, and
 * the constructor opens the file and its root storage. openStream picks the one root stream to be
 * replaced, and saveCopy walks the whole tree into a new compound file, handing that stream's
 * output to the caller's writer. openStream has to be called before saveCopy for anything to be
 * replaced; without it every stream is copied as it is. Failures surface as AutomationError,
 * PackageNotTaken or PackageDamaged.
 */
#include "reduce/compound/CompoundFile.h"

#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "reduce/package/PackageErrors.h"

namespace compound {

using package::PackageDamaged;
using package::PackageNotTaken;

void GObjectUnref::operator()(void* object) const {
    if (object) g_object_unref(object);
}

namespace {

// Owns a GError and gives its message.
struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    QString message() const {
        return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    }
};

// Runs gsf_init and installs the silent log handlers exactly once, even when several threads open
// compound files at the same time; the constructor calls it before any other libgsf use.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // libgsf logs what it finds wrong in a damaged file on standard error; the engine
        // reports such a file in its own words.
        for (const char* domain : {"libgsf", "libgsf:msole"}) {
            g_log_set_handler(
                domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        }
    });
}

[[noreturn]] void failWrite(const QString& what) {
    throw AutomationError(
        QStringLiteral("The reduced workbook could not be written: %1").arg(what));
}

// Closing flushes what libgsf still buffers, so a failed write may first show here. An output that
// is already closed is passed over, so a second call does no harm.
void closeOutput(GsfOutput* output) {
    if (!gsf_output_is_closed(output) && !gsf_output_close(output)) {
        const GError* error = gsf_output_error(output);
        failWrite(error ? QString::fromUtf8(error->message) : QStringLiteral("a write failed"));
    }
}

// A stream is also asked for its child count but gives a negative one, so only a real directory
// passes.
bool isStorage(GsfInput* input) {
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

// Only an OLE2 reader and an OLE2 writer carry a class id; for any other pair, or an id the reader
// cannot give, nothing is written.
void copyClassId(GsfInput* from, GsfOutput* to) {
    if (!GSF_IS_INFILE_MSOLE(from) || !GSF_IS_OUTFILE_MSOLE(to)) return;
    guint8 id[16] = {};
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(from), id)) {
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(to), id);
    }
}

// Recreates each child of from under to, in index order and under the same name, so the copy keeps
// the source's layout. Storages recurse with their class id, and every other stream is copied byte
// for byte. Each child's output is closed before the next child starts.
void copyStorage(GsfInfile* from, GsfOutfile* to, GsfInput* replaced,
                 const std::function<void(GsfOutput*)>& writeReplaced) {
    const int count = gsf_infile_num_children(from);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(from, i);
        GsfRef<GsfInput> child(gsf_infile_child_by_index(from, i));
        if (!name || !child) {
            throw PackageDamaged(QStringLiteral(
                "The workbook is damaged: an entry of its compound file cannot be read."));
        }
        const bool storage = isStorage(child.get());
        GsfRef<GsfOutput> out(gsf_outfile_new_child(to, name, storage));
        if (!out) failWrite(QStringLiteral("an entry could not be added"));
        if (storage) {
            copyClassId(child.get(), out.get());
            copyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(out.get()), replaced, writeReplaced);
        } else if (replaced && from == GSF_INFILE(gsf_input_container(replaced)) &&
                   std::strcmp(name, gsf_input_name(replaced)) == 0) {
            writeReplaced(out.get());
        } else if (!gsf_input_copy(child.get(), out.get())) {
            throw PackageDamaged(
                QStringLiteral("The workbook is damaged: the stream \"%1\" cannot be read.")
                    .arg(QString::fromUtf8(name)));
        }
        closeOutput(out.get());
    }
}

}  // namespace

// A file that cannot be opened at all is an AutomationError, whereas one that opens but is no
// compound file is PackageNotTaken. root_ reads from source_ and, being declared later, is
// destroyed first.
CompoundFile::CompoundFile(const QString& path) {
    initLibrary();
    ErrorHolder openError;
    source_.reset(gsf_input_stdio_new(QFile::encodeName(path).constData(), &openError.error));
    if (!source_) {
        throw AutomationError(
            QStringLiteral("The workbook could not be read: %1").arg(openError.message()));
    }
    ErrorHolder oleError;
    root_.reset(gsf_infile_msole_new(source_.get(), &oleError.error));
    if (!root_) {
        throw PackageNotTaken(QStringLiteral("%1 is not a compound file.").arg(path));
    }
}

// Only the root's direct children are searched, compared without regard to ASCII case.
bool CompoundFile::hasEntry(const char* name) const {
    const int count = gsf_infile_num_children(root_.get());
    for (int i = 0; i < count; ++i) {
        const char* entry = gsf_infile_name_by_index(root_.get(), i);
        if (entry && g_ascii_strcasecmp(entry, name) == 0) return true;
    }
    return false;
}

GsfInput* CompoundFile::openStream(const char* name) {
    // Drops any stream opened before, so saveCopy replaces only the latest one.
    stream_.reset();
    const int count = gsf_infile_num_children(root_.get());
    for (int i = 0; i < count; ++i) {
        const char* entry = gsf_infile_name_by_index(root_.get(), i);
        if (!entry || g_ascii_strcasecmp(entry, name) != 0) continue;
        GsfRef<GsfInput> stream(gsf_infile_child_by_index(root_.get(), i));
        if (!stream) {
            // libgsf refuses a stream whose stated size or sector chain does not fit the file.
            throw PackageDamaged(
                QStringLiteral("The workbook is damaged: its stream \"%1\" cannot be read.")
                    .arg(QString::fromUtf8(entry)));
        }
        // A storage of that name leaves stream_ null, as no match does. Only the first matching
        // entry is looked at.
        if (!isStorage(stream.get())) stream_ = std::move(stream);
        break;
    }
    return stream_.get();
}

bool isEncryptedPackage(const QString& path) {
    QFile file(path);
    // A file that cannot be opened or does not start with these eight bytes is answered without
    // libgsf. The file is closed before libgsf opens it anew.
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(8) != QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return false;
    }
    file.close();
    try {
        const CompoundFile compound(path);
        return compound.hasEntry("EncryptedPackage") && compound.hasEntry("EncryptionInfo");
    } catch (const AutomationError&) {
        return false;
    }
}

CompoundFile::~CompoundFile() = default;

void CompoundFile::saveCopy(const QString& target,
                            const std::function<void(GsfOutput*)>& writeStream) {
    // QSaveFile writes to a temporary file, and one that is never committed is discarded when file
    // goes out of scope, so every throw below leaves nothing at target.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) failWrite(file.errorString());
    // libgsf closes the FILE it is given, so it gets a duplicate descriptor while QSaveFile keeps
    // its own for commit.
    const int fd = ::dup(file.handle());
    FILE* stream = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
    if (!stream) {
        if (fd >= 0) ::close(fd);
        failWrite(QStringLiteral("no file handle"));
    }
    // The sink closes the stream it was given; the saved file is renamed into place only when
    // everything was written.
    GsfRef<GsfOutput> sink(
        gsf_output_stdio_new_FILE(QFile::encodeName(target).constData(), stream, FALSE));
    if (!sink) {
        std::fclose(stream);
        failWrite(QStringLiteral("no output"));
    }
    {
        GsfRef<GsfOutfile> out(gsf_outfile_msole_new(sink.get()));
        if (!out) failWrite(QStringLiteral("no compound file output"));
        copyClassId(GSF_INPUT(root_.get()), GSF_OUTPUT(out.get()));
        copyStorage(root_.get(), out.get(), stream_.get(), writeStream);
        closeOutput(GSF_OUTPUT(out.get()));
    }
    closeOutput(sink.get());
    if (!file.commit()) failWrite(file.errorString());
}

}  // namespace compound
