// What the reduction costs against a real office. Targets: reducing a workbook end to end costs
// at most 1.2 x a plain re-save of it by the office's own converter; a sheet formatted down to
// row 1,048,576 and across to column XFD is trimmed (load and save excluded) in under a second,
// and in no more time when the sheet is protected (it is then left as it is).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>

#include "WorkbookMaker.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"

namespace {

struct Fixtures {
    QTemporaryDir dir;
    QString everyday;             // a typical bloated workbook: a table and formatting well past it
    QString millionRow;           // data in A1:H50, formatting on row 1,048,576 and on column XFD
    QString millionRowProtected;  // the same, its sheet protected
    QString small;                // a small bloated workbook of the everyday kind

    Fixtures() {
        WorkbookMaker maker;
        QList<SheetSpec> sheets;
        for (int s = 0; s < 3; ++s) {
            SheetSpec sheet;
            for (int r = 1; r <= 200; ++r) {
                for (int c = 1; c <= 8; ++c) {
                    sheet.cells << CellSpec{r, c, double(r * c)};
                }
                sheet.cells << CellSpec{r, 9, QStringLiteral("=SUM(A%1:H%1)").arg(r)};
            }
            sheet.filled = {{1, 1, 20000, 40}};
            sheets << sheet;
        }
        everyday = dir.filePath(QStringLiteral("everyday.xlsx"));
        maker.make(everyday, sheets);

        SheetSpec tall;
        for (int r = 1; r <= 50; ++r) {
            for (int c = 1; c <= 8; ++c) {
                tall.cells << CellSpec{r, c, double(r + c)};
            }
        }
        tall.filled = {{1048576, 1, 1048576, 8}, {1, 16384, 50, 16384}};
        // Written as ods: the office's xlsx export drops a fill that lies only on the last row.
        millionRow = dir.filePath(QStringLiteral("million-row.ods"));
        maker.make(millionRow, {tall});
        tall.protect = true;
        millionRowProtected = dir.filePath(QStringLiteral("million-row-protected.ods"));
        maker.make(millionRowProtected, {tall});

        SheetSpec few;
        for (int r = 1; r <= 20; ++r) {
            few.cells << CellSpec{r, 1, double(r)}
                      << CellSpec{r, 2, QStringLiteral("=A%1*2").arg(r)};
        }
        few.filled = {{1, 1, 3000, 12}};
        small = dir.filePath(QStringLiteral("small.xlsx"));
        maker.make(small, {few});
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void reduceEndToEnd(benchmark::State& state) {
    auto engine = makeLibreOfficeEngine();
    const QString target = fixtures().dir.filePath(QStringLiteral("reduced.xlsx"));
    for (auto _ : state) {
        auto application = OpenWorkbookInExcel(*engine, fixtures().everyday);
        Workbook& workbook = application->workbook(application->workbookCount());
        NoProgress progress;
        ReduceWorkbook(workbook, progress);
        workbook.saveAs(target);
        application->quit();
    }
    state.counters["bytes_before"] = double(QFile(fixtures().everyday).size());
    state.counters["bytes_after"] = double(QFile(target).size());
}

void openAndSaveOnly(benchmark::State& state) {
    auto engine = makeLibreOfficeEngine();
    const QString target = fixtures().dir.filePath(QStringLiteral("saved.xlsx"));
    for (auto _ : state) {
        auto application = OpenWorkbookInExcel(*engine, fixtures().everyday);
        application->workbook(application->workbookCount()).saveAs(target);
        application->quit();
    }
}

void reduceSmallEndToEnd(benchmark::State& state) {
    auto engine = makeLibreOfficeEngine();
    const QString target = fixtures().dir.filePath(QStringLiteral("small-reduced.xlsx"));
    for (auto _ : state) {
        auto application = OpenWorkbookInExcel(*engine, fixtures().small);
        Workbook& workbook = application->workbook(application->workbookCount());
        NoProgress progress;
        ReduceWorkbook(workbook, progress);
        workbook.saveAs(target);
        application->quit();
    }
    state.counters["bytes_before"] = double(QFile(fixtures().small).size());
    state.counters["bytes_after"] = double(QFile(target).size());
}

// The office's own converter re-saving the same workbook, in a profile of its own that it has
// set up once before the timing starts.
void plainResaveOfSmall(benchmark::State& state) {
    QTemporaryDir profile;
    const QString out = fixtures().dir.filePath(QStringLiteral("resaved"));
    auto convert = [&] {
        QProcess office;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), profile.path());
        office.setProcessEnvironment(env);
        office.start(QStringLiteral("/usr/lib/libreoffice/program/soffice"),
                     {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                      QStringLiteral("xlsx"), QStringLiteral("--outdir"), out, fixtures().small});
        office.waitForFinished(120000);
    };
    convert();
    for (auto _ : state) {
        convert();
    }
}

void trimMillionRowSheet(benchmark::State& state, QString Fixtures::*workbook) {
    const QString workbookPath = fixtures().*workbook;
    auto engine = makeLibreOfficeEngine();
    for (auto _ : state) {
        state.PauseTiming();
        auto application = OpenWorkbookInExcel(*engine, workbookPath);
        Workbook& workbook = application->workbook(application->workbookCount());
        NoProgress progress;
        state.ResumeTiming();
        ReduceWorkbook(workbook, progress);
        state.PauseTiming();
        auto sheet = workbook.worksheet(1);
        state.counters["used_rows_after"] = sheet->lastUsedRow();
        state.counters["used_cols_after"] = sheet->lastUsedColumn();
        application->quit();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(reduceEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(openAndSaveOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(reduceSmallEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(plainResaveOfSmall)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(trimMillionRowSheet, unprotected, &Fixtures::millionRow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(trimMillionRowSheet, protected, &Fixtures::millionRowProtected)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
