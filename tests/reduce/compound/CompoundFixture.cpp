/*
 * Writes and reads compound files through libgsf for the tests, and patches one stream's stated
 * size straight in a file's bytes. `writeCompoundFile` turns the slash-separated stream paths of a
 * `CompoundContent` into nested storages by recursing through `writeLevel`, and `readCompoundFile`
 * rebuilds the same map from a file through `readLevel`. `copyCompoundFile` chains the two. Every
 * libgsf object is held in a `Ref`, so it is unreffed when its scope ends, and `gsf_init` runs
 * before each write or read.
 */
#include "CompoundFixture.h"

#include <gsf/gsf.h>

#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <memory>
#include <stdexcept>

namespace {

// Deleter for libgsf's GObject-based objects; a null pointer is skipped, so a failed constructor
// can still be held in a `Ref`.
struct Unref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// Turns a failed libgsf or file step into a `std::runtime_error` carrying `what`.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

void setClassId(GsfOutfile* out, const QByteArray& id) {
    // An id of any other length is ignored, including the empty array that `QMap::value` gives for
    // a storage with no entry, so libgsf's default id stays.
    if (id.size() == 16) {
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out),
                                       reinterpret_cast<const guint8*>(id.constData()));
    }
}

// Writes the streams below prefix, storages first made for their folders.
void writeLevel(GsfOutfile* out, const QString& prefix, const CompoundContent& content) {
    // Holds the first segments already written at this level; the keys "A/x" and "A/y" both give
    // "A", so storage A is made once and its recursion writes both streams.
    QStringList done;
    for (auto it = content.streams.begin(); it != content.streams.end(); ++it) {
        if (!it.key().startsWith(prefix)) continue;
        const QString rest = it.key().mid(prefix.size());
        const QString first = rest.section(u'/', 0, 0);
        if (done.contains(first)) continue;
        done << first;
        // A slash left in the remaining path means that `first` is a folder and becomes a storage.
        const bool storage = rest.contains(u'/');
        Ref<GsfOutput> child(gsf_outfile_new_child(out, first.toUtf8().constData(), storage));
        check(child != nullptr, "no child");
        if (storage) {
            setClassId(GSF_OUTFILE(child.get()), content.classIds.value(prefix + first));
            writeLevel(GSF_OUTFILE(child.get()), prefix + first + u'/', content);
        } else {
            check(gsf_output_write(child.get(), it.value().size(),
                                   reinterpret_cast<const guint8*>(it.value().constData())),
                  "write");
        }
        // Each child is closed before the next one is made, and its `Ref` unrefs it at the end of
        // the iteration.
        check(gsf_output_close(child.get()), "close child");
    }
}

void readLevel(GsfInfile* in, const QString& prefix, CompoundContent& content) {
    // The class-id key is the prefix without its trailing slash: "A/B/" gives "A/B", and the
    // root's empty prefix gives "".
    if (GSF_IS_INFILE_MSOLE(in)) {
        guint8 id[16] = {};
        if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), id)) {
            const QByteArray bytes(reinterpret_cast<const char*>(id), 16);
            if (bytes != QByteArray(16, '\0'))
                content.classIds.insert(prefix.chopped(prefix.isEmpty() ? 0 : 1), bytes);
        }
    }
    for (int i = 0; i < gsf_infile_num_children(in); ++i) {
        Ref<GsfInput> child(gsf_infile_child_by_index(in, i));
        const QString name = prefix + QString::fromUtf8(gsf_infile_name_by_index(in, i));
        // A child that reports fewer than zero children is taken as a stream and read as bytes.
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            readLevel(GSF_INFILE(child.get()), name + u'/', content);
        } else {
            // The stream size is cut to `int`. For an empty stream, `check` passes through
            // `isEmpty()`, so no read is made.
            QByteArray bytes(int(gsf_input_size(child.get())), '\0');
            check(bytes.isEmpty() || gsf_input_read(child.get(), bytes.size(),
                                                    reinterpret_cast<guint8*>(bytes.data())),
                  "read");
            // Keys are full paths such as "A/B/s", the same form that `writeLevel` takes.
            content.streams.insert(name, bytes);
        }
    }
}

}  // namespace

void writeCompoundFile(const QString& path, const CompoundContent& content) {
    gsf_init();
    GError* error = nullptr;
    Ref<GsfOutput> sink(gsf_output_stdio_new(QFile::encodeName(path).constData(), &error));
    check(sink != nullptr, "no sink");
    {
        // The outfile lives in its own block, so it is unreffed before the sink is checked.
        Ref<GsfOutfile> out(gsf_outfile_msole_new(sink.get()));
        setClassId(out.get(), content.classIds.value(QString()));
        writeLevel(out.get(), QString(), content);
        check(gsf_output_close(GSF_OUTPUT(out.get())), "close");
    }
    // The outfile's close may already have closed the sink, so the sink is closed only if it is
    // still open.
    check(gsf_output_is_closed(sink.get()) || gsf_output_close(sink.get()), "close sink");
}

CompoundContent readCompoundFile(const QString& path) {
    gsf_init();
    GError* error = nullptr;
    Ref<GsfInput> source(gsf_input_stdio_new(QFile::encodeName(path).constData(), &error));
    check(source != nullptr, "no source");
    Ref<GsfInfile> root(gsf_infile_msole_new(source.get(), &error));
    // Input without a compound-file header fails here.
    check(root != nullptr, "not a compound file");
    CompoundContent content;
    readLevel(root.get(), QString(), content);
    return content;
}

void setStatedStreamSize(const QString& path, const QString& name, quint32 size) {
    QFile file(path);
    check(file.open(QIODevice::ReadWrite), "open");
    // The whole file is patched in memory and written back at offset 0, so its length stays the
    // same.
    QByteArray bytes = file.readAll();
    // The header gives the sector size and the first directory sector; a directory entry is 128
    // bytes: the name in UTF-16, its length in bytes at 0x40, the stream size at 0x78.
    const int sectorSize = 1 << qFromLittleEndian<quint16>(bytes.constData() + 0x1E);
    // Sector n starts at 512 + n × sectorSize, after the 512-byte header; with 512-byte sectors,
    // directory sector 3 starts at 2048.
    const int directory =
        512 + int(qFromLittleEndian<quint32>(bytes.constData() + 0x30)) * sectorSize;
    // Only the first directory sector is scanned: four 128-byte entries with 512-byte sectors.
    for (int e = directory; e + 128 <= directory + sectorSize; e += 128) {
        const int length = qFromLittleEndian<quint16>(bytes.constData() + e + 0x40);
        // The stored length counts the terminating null, so "Workbook" is stored as 18 bytes and
        // read as 8 characters. A length below 2 marks an unused entry.
        if (length < 2) continue;
        const QString entry = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData() + e), length / 2 - 1);
        if (entry == name) {
            qToLittleEndian<quint32>(size, bytes.data() + e + 0x78);
            file.seek(0);
            check(file.write(bytes) == bytes.size(), "write");
            return;
        }
    }
    // Reached when no entry in the first directory sector has that name.
    check(false, "no such stream");
}

void copyCompoundFile(const QString& from, const QString& to) {
    writeCompoundFile(to, readCompoundFile(from));
}
