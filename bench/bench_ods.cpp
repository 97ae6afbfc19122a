// The OpenDocument engine side by side with the office path and with the floor of reading the
// content at all (inflating content.xml and parsing it, nothing more). Targets: a bloated
// spreadsheet of 10 KB to 1 MB reduced end to end in under 20 ms; at least 100 MB/s of
// content.xml; peak resident memory under 64 MB.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

#include "BenchReduction.h"
#include "ChildPeakMemory.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ods/OdsEngine.h"
#include "reduce/engines/ods/OdsFixture.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/ZipArchive.h"

namespace {

// A sheet of dataRows x dataColumns numbers, then styled rows of styledCells cells each, one
// element per row as an application that formatted them one by one writes them.
QByteArray sheetXml(int dataRows, int dataColumns, int styledRows, int styledCells) {
    std::string s =
        "<table:table table:name=\"Data\"><table:table-column "
        "table:number-columns-repeated=\"" +
        std::to_string(styledCells) + "\"/>";
    for (int r = 1; r <= dataRows; ++r) {
        s += "<table:table-row>";
        for (int c = 1; c <= dataColumns; ++c) {
            const unsigned v = unsigned(r) * 2654435761u ^ unsigned(c) * 40503u;
            const std::string n = std::to_string(v % 1000000) + "." + std::to_string(v % 97);
            s += "<table:table-cell office:value-type=\"float\" office:value=\"" + n +
                 "\"><text:p>" + n + "</text:p></table:table-cell>";
        }
        s += "</table:table-row>";
    }
    for (int r = 0; r < styledRows; ++r) {
        s += "<table:table-row table:style-name=\"ro2\">";
        for (int c = 0; c < styledCells; ++c) s += "<table:table-cell table:style-name=\"ce1\"/>";
        s += "</table:table-row>";
    }
    return QByteArray::fromStdString(s + "</table:table>");
}

struct Fixtures {
    QTemporaryDir dir;
    QString small;  // 300 x 9 numbers, 3,000 styled rows below
    QString large;  // 100,000 x 20 numbers, 100,000 styled rows below
    std::uint64_t smallXml = 0, largeXml = 0;

    Fixtures() {
        const QByteArray smallContent = contentXml(sheetXml(300, 9, 3000, 10));
        small = dir.filePath(QStringLiteral("small.ods"));
        writeZip(small, odsEntries(smallContent));
        smallXml = std::uint64_t(smallContent.size());
        const QByteArray largeContent = contentXml(sheetXml(100000, 20, 100000, 20));
        large = dir.filePath(QStringLiteral("large.ods"));
        writeZip(large, odsEntries(largeContent));
        largeXml = std::uint64_t(largeContent.size());
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void reduceWith(benchmark::State& state, bool native, const QString& source,
                std::uint64_t xmlBytes) {
    LibreOfficeOptions office;
    office.callBound = std::chrono::minutes(15);
    auto engine = native ? makeOdsEngine() : makeLibreOfficeEngine(office);
    const QString target = fixtures().dir.filePath(QStringLiteral("out.ods"));
    reduceEachIteration(state, *engine, source, target);
    state.SetBytesProcessed(std::int64_t(xmlBytes) * state.iterations());
}

// The floor: content.xml inflated and parsed once, with nothing done to it.
class NothingHandler : public package::XmlHandler {
  public:
    void startElement(const char*, const char**) override {}
    void endElement(const char*) override {}
};

void floorRead(benchmark::State& state, const QString& source, std::uint64_t xmlBytes) {
    for (auto _ : state) {
        package::ZipArchive zip(source);
        NothingHandler handler;
        package::parseEntry(zip, *zip.find(QStringLiteral("content.xml")),
                            package::kDefaultPartBound, handler, true);
    }
    state.SetBytesProcessed(std::int64_t(xmlBytes) * state.iterations());
}

// Peak resident memory of the whole command-line program reducing one spreadsheet natively,
// measured by the kernel for that process alone.
void peakMemory(benchmark::State& state, const QString& source, std::uint64_t xmlBytes) {
    const long peakKb = peakKbOfEachIteration(state, fixtures().dir.path(), source);
    state.SetBytesProcessed(std::int64_t(xmlBytes) * state.iterations());
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
    state.counters["content_xml_MB"] = double(xmlBytes) / 1048576.0;
}

void odsNativeSmall(benchmark::State& s) {
    reduceWith(s, true, fixtures().small, fixtures().smallXml);
}
void odsOfficeSmall(benchmark::State& s) {
    reduceWith(s, false, fixtures().small, fixtures().smallXml);
}
void odsNativeLarge(benchmark::State& s) {
    reduceWith(s, true, fixtures().large, fixtures().largeXml);
}
void odsFloorLarge(benchmark::State& s) { floorRead(s, fixtures().large, fixtures().largeXml); }
void odsNativePeakLarge(benchmark::State& s) {
    peakMemory(s, fixtures().large, fixtures().largeXml);
}

}  // namespace

BENCHMARK(odsNativeSmall)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(odsOfficeSmall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(odsNativeLarge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(odsFloorLarge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(odsNativePeakLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
