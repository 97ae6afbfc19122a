// The OOXML engine against the office path, side by side. Targets: a bloated workbook of
// 10 KB to 1 MB reduced end to end in under 50 ms; a 200,000 x 20 workbook formatted to row
// 1,048,576 at least 5 x faster than the office; at least 50 MB/s of sheet XML on one core;
// peak resident memory under 64 MB, also for a sheet that inflates to 1 GB.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchReduction.h"
#include "ChildPeakMemory.h"
#include "StreamedWorkbook.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"

namespace {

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
