/*
 * Writes a one-sheet xlsx whose worksheet XML is generated piece by piece while libzip compresses
 * it. SheetStream makes the head, each row and the tail from four numbers, and StreamSource hands
 * those pieces to libzip through a callback, holding one piece at a time in its buffer.
 * writeStreamedWorkbook first generates every piece once only to add up their sizes, so that the
 * stat command can report the total. It then swaps the streaming source in for the sheet entry of
 * an otherwise ordinary package. The source is a local that libzip reads through a pointer, so it
 * has to stay alive until zip_close.
 */
#pragma once

// One-sheet workbooks whose worksheet is written row by row as libzip deflates it, so that a
// sheet of a gigabyte never sits in memory.

#include <zip.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "reduce/engines/ooxml/PackageBuilder.h"

// A worksheet written row by row, so that a sheet of a gigabyte never sits in memory.
struct SheetStream {
    int dataRows;  // rows 1..dataRows hold dataColumns numbers
    int dataColumns;
    int formattedRows;  // every row up to here carries a style
    int styledCells;    // styled empty cells per formatted row

    // Rows up to dataRows hold numbers made from a multiplicative hash of r and c that wraps
    // modulo 2^32, so every run writes the same values. Each value is printed as v % 1000000, a
    // dot, then v % 97. Rows past dataRows hold styledCells empty cells with style 1.
    std::string row(int r) const {
        std::string s = "<row r=\"" + std::to_string(r) + "\"";
        if (r > dataRows) {
            s += " spans=\"1:" + std::to_string(styledCells) + "\" s=\"1\" customFormat=\"1\">";
            for (int c = 1; c <= styledCells; ++c) {
                s += "<c r=\"" + column(c) + std::to_string(r) + "\" s=\"1\"/>";
            }
            return s + "</row>";
        }
        s += " spans=\"1:" + std::to_string(dataColumns) + "\">";
        for (int c = 1; c <= dataColumns; ++c) {
            const unsigned v = unsigned(r) * 2654435761u ^ unsigned(c) * 40503u;
            s += "<c r=\"" + column(c) + std::to_string(r) + "\"><v>" +
                 std::to_string(v % 1000000) + "." + std::to_string(v % 97) + "</v></c>";
        }
        return s + "</row>";
    }
    // Bijective base 26, with letters and no zero digit: c = 28 gives (27 % 26) = 1, so 'B', then
    // c = 27 / 26 = 1, which gives 'A' in front, making "AB".
    static std::string column(int c) {
        std::string s;
        while (c > 0) {
            s.insert(s.begin(), char('A' + (c - 1) % 26));
            c = (c - 1) / 26;
        }
        return s;
    }
    std::string head() const {
        return std::string(kSheetHead) + "<dimension ref=\"A1:" + column(styledCells) +
               std::to_string(formattedRows) + "\"/><sheetData>";
    }
    std::string tail() const { return "</sheetData></worksheet>"; }
};

// Feeds a SheetStream to libzip piece by piece.
struct StreamSource {
    SheetStream sheet;
    std::uint64_t size = 0;
    // refill stops, returning false, once next passes formattedRows + 1, so after the tail has
    // been handed out.
    int next = 0;  // 0: head, 1..rows, rows+1: tail
    std::string buffer;
    std::size_t pos = 0;

    bool refill() {
        const int last = sheet.formattedRows + 1;
        if (next > last) return false;
        buffer = next == 0 ? sheet.head() : next == last ? sheet.tail() : sheet.row(next);
        pos = 0;
        ++next;
        return true;
    }
    // OPEN starts again from the head, so libzip may read the stream more than once. READ crosses
    // piece boundaries until len bytes are filled, and returns fewer bytes, eventually 0, only at
    // the end. STAT gives the precomputed size, which has to match the bytes READ yields.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* s = static_cast<StreamSource*>(state);
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                s->next = 0;
                s->buffer.clear();
                s->pos = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                std::size_t n = 0;
                auto* out = static_cast<char*>(data);
                while (n < len) {
                    if (s->pos == s->buffer.size() && !s->refill()) break;
                    const std::size_t k = std::min<std::size_t>(len - n, s->buffer.size() - s->pos);
                    std::memcpy(out + n, s->buffer.data() + s->pos, k);
                    s->pos += k;
                    n += k;
                }
                return zip_int64_t(n);
            }
            case ZIP_SOURCE_STAT: {
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                st->valid = ZIP_STAT_SIZE;
                st->size = s->size;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_FREE, -1);
            default:
                return 0;
        }
    }
};

// Writes a one-sheet workbook whose sheet streams from the generator; returns its XML size.
inline std::uint64_t writeStreamedWorkbook(const QString& path, const SheetStream& sheet) {
    StreamSource source;
    source.sheet = sheet;
    // Generates each row twice in all, once here and once while writing, so that memory never
    // holds more than one row.
    std::uint64_t size = source.sheet.head().size() + source.sheet.tail().size();
    for (int r = 1; r <= sheet.formattedRows; ++r) size += sheet.row(r).size();
    source.size = size;

    PackageBuilder b;
    // The placeholder only puts a sheet1.xml entry into the list; the loop below replaces its
    // bytes with the stream.
    b.sheets.append({QStringLiteral("Data"), QByteArray("placeholder"), {}});
    QList<PackageEntry> entries = b.entries();
    QFile::remove(path);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const PackageEntry& e : entries) {
        zip_source_t* s =
            e.name == "xl/worksheets/sheet1.xml"
                ? zip_source_function(z, &StreamSource::callback, &source)
                : zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(z, e.name.constData(), s, 0);
        // Deflate at level 1 keeps writing large fixtures quick.
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    }
    zip_close(z);
    return size;
}
