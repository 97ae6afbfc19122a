#pragma once

// Writes and reads small zip packages for the tests of the packaged formats' engines: exactly
// the entries, order and compression a test asks for, and every entry as it is stored.

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <stdexcept>

struct PackageEntry {
    QByteArray name;
    QByteArray data;
    bool stored = false;  // kept uncompressed, as some writers keep binary parts
};

// Writes the entries, in order, as a zip.
inline void writeZip(const QString& path, const QList<PackageEntry>& entries) {
    QFile::remove(path);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("cannot create test package");
    QList<QByteArray> keep = {};
    for (const PackageEntry& e : entries) {
        zip_source_t* s = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.constData(), s, 0);
        if (i < 0) throw std::runtime_error(zip_strerror(z));
        // Level 1, unlike libzip's default: an entry recompressed on the way would differ.
        zip_set_file_compression(z, zip_uint64_t(i), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 e.stored ? 0 : 1);
    }
    if (zip_close(z) < 0) throw std::runtime_error("cannot write test package");
}

// Reads every entry of a zip: name, method and compressed bytes, in order.
struct StoredEntry {
    QByteArray name;
    int method = 0;
    QByteArray compressed;
    QByteArray data;  // inflated
};
inline QList<StoredEntry> readZip(const QString& path) {
    QList<StoredEntry> out;
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!z) return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        StoredEntry e;
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        e.name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        e.method = st.comp_method;
        for (int compressed = 0; compressed < 2; ++compressed) {
            zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), compressed ? ZIP_FL_COMPRESSED : 0);
            QByteArray& into = compressed ? e.compressed : e.data;
            char buf[65536];
            zip_int64_t r;
            while (f && (r = zip_fread(f, buf, sizeof buf)) > 0) into.append(buf, int(r));
            if (f) zip_fclose(f);
        }
        out.append(e);
    }
    zip_discard(z);
    return out;
}
