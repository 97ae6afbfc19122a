// The OOXML engine against the office path, side by side. Targets: a bloated workbook of
// 10 KB to 1 MB reduced end to end in under 50 ms; a 200,000 x 20 workbook formatted to row
// 1,048,576 at least 5 x faster than the office; at least 50 MB/s of sheet XML on one core;
// peak resident memory under 64 MB, also for a sheet that inflates to 1 GB.

#include <benchmark/benchmark.h>
#include <zip.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "BenchReduction.h"
#include "ChildPeakMemory.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/engines/ooxml/PackageBuilder.h"

namespace {

// A worksheet written row by row, so that a sheet of a gigabyte never sits in memory.
struct SheetStream {
    int dataRows;  // rows 1..dataRows hold dataColumns numbers
    int dataColumns;
    int formattedRows;  // every row up to here carries a style
    int styledCells;    // styled empty cells per formatted row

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
std::uint64_t writeStreamedWorkbook(const QString& path, const SheetStream& sheet) {
    StreamSource source;
    source.sheet = sheet;
    std::uint64_t size = source.sheet.head().size() + source.sheet.tail().size();
    for (int r = 1; r <= sheet.formattedRows; ++r) size += sheet.row(r).size();
    source.size = size;

    PackageBuilder b;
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
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    }
    zip_close(z);
    return size;
}

struct Fixtures {
    QTemporaryDir dir;
    QString small;  // a few hundred rows of data, styled rows to 20,000
    QString large;  // 200,000 x 20 numbers, styled rows to 1,048,576
    QString huge;   // a sheet that inflates past 1 GB, nearly all of it styled rows
    std::uint64_t smallXml = 0, largeXml = 0, hugeXml = 0;

    Fixtures() {
        small = dir.filePath(QStringLiteral("small.xlsx"));
        smallXml = writeStreamedWorkbook(small, {300, 9, 20000, 10});
        large = dir.filePath(QStringLiteral("large.xlsx"));
        largeXml = writeStreamedWorkbook(large, {200000, 20, 1048576, 1});
        huge = dir.filePath(QStringLiteral("huge.xlsx"));
        hugeXml = writeStreamedWorkbook(huge, {100, 10, 1048576, 42});
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void reduceWith(benchmark::State& state, bool native, const QString& source,
                std::uint64_t xmlBytes) {
    // The office may take minutes over a million rows: give each call that long.
    LibreOfficeOptions office;
    office.callBound = std::chrono::minutes(15);
    auto engine = native ? makeOoxmlEngine() : makeLibreOfficeEngine(office);
    const QString target = fixtures().dir.filePath(QStringLiteral("out.xlsx"));
    reduceEachIteration(state, *engine, source, target);
    state.SetBytesProcessed(std::int64_t(xmlBytes) * state.iterations());
}

// Peak resident memory of the whole command-line program reducing one workbook natively,
// measured by the kernel for that process alone.
void peakMemory(benchmark::State& state, const QString& source, std::uint64_t xmlBytes) {
    const long peakKb = peakKbOfEachIteration(state, fixtures().dir.path(), source);
    state.SetBytesProcessed(std::int64_t(xmlBytes) * state.iterations());
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
    state.counters["sheet_xml_MB"] = double(xmlBytes) / 1048576.0;
    state.counters["bytes_before"] = double(QFileInfo(source).size());
}

void nativeSmall(benchmark::State& s) {
    reduceWith(s, true, fixtures().small, fixtures().smallXml);
}
void officeSmall(benchmark::State& s) {
    reduceWith(s, false, fixtures().small, fixtures().smallXml);
}
void nativeLarge(benchmark::State& s) {
    reduceWith(s, true, fixtures().large, fixtures().largeXml);
}
void officeLarge(benchmark::State& s) {
    reduceWith(s, false, fixtures().large, fixtures().largeXml);
}
void nativePeakLarge(benchmark::State& s) { peakMemory(s, fixtures().large, fixtures().largeXml); }
void nativePeakHuge(benchmark::State& s) { peakMemory(s, fixtures().huge, fixtures().hugeXml); }

}  // namespace

BENCHMARK(nativeSmall)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(officeSmall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(nativeLarge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(officeLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(nativePeakLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(nativePeakHuge)->Unit(benchmark::kMillisecond)->Iterations(1);
