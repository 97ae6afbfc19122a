// The Excel 97-2003 engine side by side with the office path and with the floor of handling the
// file at all (every stream read and written into a new compound file). Targets: a bloated
// workbook of 10 KB to 1 MB reduced end to end in under 20 ms; at least 100 MB/s of workbook
// stream; peak resident memory under 64 MB; at least 20 times faster than the office.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchReduction.h"
#include "ChildPeakMemory.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/xls/BiffFixture.h"
#include "reduce/compound/CompoundFixture.h"
#include "reduce/engines/xls/XlsEngine.h"

using namespace biff;

namespace {

// A sheet of dataRows x dataColumns numbers, then formatted rows below it, each holding a run
// of formatted blanks styledColumns wide, in row blocks of 32 as Excel writes them.
QByteArray sheetStream(int dataRows, int dataColumns, int styledRows, int styledColumns) {
    const int rows = dataRows + styledRows;
    const int blocks = (rows + 31) / 32;
    QByteArray s = bof(0x10) + index(0, rows, blocks) + defColWidth() + colInfo(0, 255) +
                   dimensions(0, rows, 0, std::max(dataColumns, styledColumns));
    for (int first = 0; first < rows; first += 32) {
        const int last = std::min(rows, first + 32);
        for (int r = first; r < last; ++r) {
            s += r < dataRows ? row(r, 0, dataColumns) : row(r, 0, styledColumns, 20);
        }
        for (int r = first; r < last; ++r) {
            if (r < dataRows) {
                for (int c = 0; c < dataColumns; ++c) s += number(r, c, r * 1.5 + c);
            } else {
                s += mulBlank(r, 0, styledColumns - 1);
            }
        }
        s += dbCell(last - first);
    }
    return s + window2() + eof();
}

struct Fixtures {
    QTemporaryDir dir;
    QString small;  // 300 x 9 numbers, 3,000 formatted rows of 10 cells below
    QString large;  // 30,000 x 40 numbers, the rest of the grid's rows formatted to column IV
    qint64 smallStream = 0, largeStream = 0;

    Fixtures() {
        const QByteArray smallBytes =
            workbookStream({sheetStream(300, 9, 3000, 10)}, {QStringLiteral("Data")});
        small = write(QStringLiteral("small.xls"), smallBytes);
        smallStream = smallBytes.size();
        const QByteArray largeBytes =
            workbookStream({sheetStream(30000, 40, 65536 - 30000, 256)}, {QStringLiteral("Data")});
        large = write(QStringLiteral("large.xls"), largeBytes);
        largeStream = largeBytes.size();
    }

    QString write(const QString& name, const QByteArray& stream) {
        CompoundContent c;
        c.streams.insert(QStringLiteral("Workbook"), stream);
        c.streams.insert(QStringLiteral("\005SummaryInformation"), QByteArray(400, 's'));
        const QString path = dir.filePath(name);
        writeCompoundFile(path, c);
        return path;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void reduceWith(benchmark::State& state, bool native, const QString& source, qint64 stream) {
    LibreOfficeOptions office;
    office.callBound = std::chrono::minutes(15);
    auto engine = native ? makeXlsEngine() : makeLibreOfficeEngine(office);
    const QString target = fixtures().dir.filePath(QStringLiteral("out.xls"));
    reduceEachIteration(state, *engine, source, target);
    state.SetBytesProcessed(stream * state.iterations());
}

void floorCopy(benchmark::State& state, const QString& source, qint64 stream) {
    const QString target = fixtures().dir.filePath(QStringLiteral("floor.xls"));
    for (auto _ : state) copyCompoundFile(source, target);
    state.SetBytesProcessed(stream * state.iterations());
}

void peakMemory(benchmark::State& state, const QString& source, qint64 stream) {
    const long peakKb = peakKbOfEachIteration(state, fixtures().dir.path(), source);
    state.SetBytesProcessed(stream * state.iterations());
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
    state.counters["workbook_stream_MB"] = double(stream) / 1048576.0;
}

void xlsNativeSmall(benchmark::State& s) {
    reduceWith(s, true, fixtures().small, fixtures().smallStream);
}
void xlsOfficeSmall(benchmark::State& s) {
    reduceWith(s, false, fixtures().small, fixtures().smallStream);
}
void xlsFloorSmall(benchmark::State& s) { floorCopy(s, fixtures().small, fixtures().smallStream); }
void xlsNativeLarge(benchmark::State& s) {
    reduceWith(s, true, fixtures().large, fixtures().largeStream);
}
void xlsFloorLarge(benchmark::State& s) { floorCopy(s, fixtures().large, fixtures().largeStream); }
void xlsNativePeakLarge(benchmark::State& s) {
    peakMemory(s, fixtures().large, fixtures().largeStream);
}

}  // namespace

BENCHMARK(xlsNativeSmall)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(xlsFloorSmall)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(xlsOfficeSmall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(xlsNativeLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(xlsFloorLarge)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(xlsNativePeakLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
