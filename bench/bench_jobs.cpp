// quillmarsh-reduce on many files, one at a time against two at once, side by side in every
// iteration: the counters jobs1_s and jobs2_s are the wall-clock seconds of each, and speedup
// their ratio, which says how much of a second core --jobs 2 turns into speed.
//
// native: many small xlsx that the in-process engine reduces in a few milliseconds each, so
// what the workers cost shows: --jobs 2 must never be slower than one process (speedup >= 1).
// office: a few workbooks, each in an office of its own; office start-up is mostly CPU, so on
// an idle 2-core machine the speedup approaches 2, and on a busy one it tends to 1.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "WorkbookMaker.h"
#include "reduce/engines/ooxml/PackageBuilder.h"

namespace {

constexpr int kNativeWorkbooks = 200;
constexpr int kOfficeWorkbooks = 8;

struct Workload {
    QTemporaryDir dir;
    QStringList paths;
    QStringList options;  // given before the files

    QString outputFolder() const { return dir.filePath(QStringLiteral("out")); }
};

// Values in 40 rows, formatting to row 2000: a typical small bloated sheet.
Workload& nativeWorkbooks() {
    static Workload made = [] {
        Workload w;
        QByteArray rows;
        for (int r = 1; r <= 2000; ++r) {
            const QByteArray n = QByteArray::number(r);
            rows += r <= 40 ? "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>"
                            : "<row r=\"" + n + "\" ht=\"30\" customHeight=\"1\"/>";
        }
        PackageBuilder book;
        book.sheets.append(
            {QStringLiteral("Sheet1"), worksheetXml("<sheetData>" + rows + "</sheetData>"), {}});
        const QList<PackageEntry> entries = book.entries();
        for (int i = 0; i < kNativeWorkbooks; ++i) {
            w.paths << w.dir.filePath(QStringLiteral("book%1.xlsx").arg(i));
            writeZip(w.paths.last(), entries);
        }
        QDir(w.dir.path()).mkdir(QStringLiteral("out"));
        return w;
    }();
    return made;
}

Workload& officeWorkbooks() {
    static Workload made = [] {
        Workload w;
        w.options = QStringList{QStringLiteral("--engine"), QStringLiteral("office")};
        WorkbookMaker maker;
        SheetSpec sheet;
        for (int r = 1; r <= 40; ++r) {
            sheet.cells << CellSpec{r, 1, QStringLiteral("item %1").arg(r)}
                        << CellSpec{r, 2, double(r)};
        }
        sheet.filled = {{1, 1, 2000, 20}};
        for (int i = 0; i < kOfficeWorkbooks; ++i) {
            w.paths << w.dir.filePath(
                QStringLiteral("book%1.%2").arg(i).arg(i % 2 ? "ods" : "xlsx"));
            maker.make(w.paths.last(), {sheet});
        }
        QDir(w.dir.path()).mkdir(QStringLiteral("out"));
        return w;
    }();
    return made;
}

// One run of the tool with --jobs jobs: its wall-clock seconds, or -1 when it failed.
double runSeconds(const Workload& work, int jobs) {
    const QStringList arguments =
        work.options +
        QStringList{QStringLiteral("--jobs"), QString::number(jobs),
                    QStringLiteral("--output-folder"), work.outputFolder()} +
        work.paths;
    QElapsedTimer clock;
    clock.start();
    QProcess tool;
    tool.start(QStringLiteral(QUILLMARSH_REDUCE_BINARY), arguments);
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

void jobsSideBySide(benchmark::State& state, Workload& (*workload)()) {
    Workload& work = workload();
    double one = 0;
    double two = 0;
    for (auto _ : state) {
        // In turns, so that a machine that gets busier or quieter weighs on both alike.
        const double first = runSeconds(work, 1);
        const double second = runSeconds(work, 2);
        if (first < 0 || second < 0) {
            state.SkipWithError("quillmarsh-reduce failed");
            break;
        }
        one += first;
        two += second;
        state.SetIterationTime(first + second);
    }
    const double runs = double(state.iterations());
    if (runs > 0 && two > 0) {
        state.counters["jobs1_s"] = one / runs;
        state.counters["jobs2_s"] = two / runs;
        state.counters["speedup"] = one / two;
        state.counters["files"] = double(work.paths.size());
    }
}

}  // namespace

BENCHMARK_CAPTURE(jobsSideBySide, native, &nativeWorkbooks)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(jobsSideBySide, office, &officeWorkbooks)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseManualTime();
