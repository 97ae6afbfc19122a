// The OOXML engine on a workbook whose styles part years of copy and paste have bloated: 60,000
// cell formats and 4,000 named styles, of which the sheets use a few hundred. Reduced with the
// formats removed (the default) and with --keep-formats, side by side: the counters give the
// copy's size against the source's, and the cell formats and named styles before and after.
// Targets: the copy a fraction of the source, in well under a second; peak resident memory
// under 64 MB.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>

#include "ChildPeakMemory.h"
#include "reduce/InstanceControl.h"
#include "reduce/ReduceProgress.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/ooxml/FormatsPackage.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"

namespace {

struct FormatsFixture {
    QTemporaryDir dir;
    QString source;
    formats::Spec spec;

    FormatsFixture() {
        spec.cellFormats = 60000;
        spec.namedStyles = 4000;
        spec.dataRows = 400;
        spec.dataColumns = 12;
        spec.formattedRows = 20000;
        source = dir.filePath(QStringLiteral("formats.xlsx"));
        formats::package(spec).write(source);
    }
};

FormatsFixture& fixture() {
    static FormatsFixture f;
    return f;
}

void reduceFormats(benchmark::State& state, bool keepFormats) {
    OoxmlOptions options;
    options.keepFormats = keepFormats;
    auto engine = makeOoxmlEngine(options);
    const QString& source = fixture().source;
    const QString target = fixture().dir.filePath(keepFormats ? QStringLiteral("kept.xlsx")
                                                              : QStringLiteral("out.xlsx"));
    FormatReport report;
    for (auto _ : state) {
        try {
            auto application = OpenWorkbookInExcel(*engine, source);
            Workbook& workbook = application->workbook(application->workbookCount());
            NoProgress progress;
            ReduceWorkbook(workbook, progress);
            workbook.saveAs(target);
            report = workbook.savedFormats();
            application->quit();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    const double before = double(QFileInfo(source).size());
    const double after = double(QFileInfo(target).size());
    state.counters["bytes_before"] = before;
    state.counters["bytes_after"] = after;
    state.counters["copy_percent"] = 100.0 * after / before;
    if (report.before && report.after) {
        state.counters["cell_formats_before"] = report.before->cellFormats;
        state.counters["cell_formats_after"] = report.after->cellFormats;
        state.counters["named_styles_before"] = report.before->namedStyles;
        state.counters["named_styles_after"] = report.after->namedStyles;
    }
}

void formatsRemoved(benchmark::State& s) { reduceFormats(s, false); }
void formatsKept(benchmark::State& s) { reduceFormats(s, true); }

// Peak resident memory of the command-line program removing the formats: the styles part is
// held whole while the table is worked out, the sheets stream.
void formatsRemovedPeakMemory(benchmark::State& state) {
    const long peakKb = peakKbOfEachIteration(state, fixture().dir.path(), fixture().source);
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
}

}  // namespace

BENCHMARK(formatsRemoved)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(formatsKept)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(formatsRemovedPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
