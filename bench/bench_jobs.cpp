// quillmarsh-reduce on eight small workbooks, one at a time against two at once. Each workbook
// has its own office either way; the figure to watch is the ratio of the two wall-clock times,
// which says how much of a second core --jobs 2 turns into speed. Office start-up is mostly CPU,
// so on a machine whose cores are busy with other work the ratio tends to 1.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "WorkbookMaker.h"

namespace {

constexpr int kWorkbooks = 8;

struct SmallWorkbooks {
    QTemporaryDir dir;
    QStringList paths;

    SmallWorkbooks() {
        WorkbookMaker maker;
        SheetSpec sheet;
        for (int r = 1; r <= 40; ++r) {
            sheet.cells << CellSpec{r, 1, QStringLiteral("item %1").arg(r)}
                        << CellSpec{r, 2, double(r)};
        }
        sheet.filled = {{1, 1, 2000, 20}};
        for (int i = 0; i < kWorkbooks; ++i) {
            const QString path =
                dir.filePath(QStringLiteral("book%1.%2").arg(i).arg(i % 2 ? "ods" : "xlsx"));
            maker.make(path, {sheet});
            paths << path;
        }
        QDir(dir.path()).mkdir(QStringLiteral("out"));
    }
};

SmallWorkbooks& workbooks() {
    static SmallWorkbooks made;
    return made;
}

void reduceEightWorkbooks(benchmark::State& state) {
    SmallWorkbooks& books = workbooks();
    const QStringList arguments =
        QStringList{QStringLiteral("--jobs"), QString::number(state.range(0)),
                    QStringLiteral("--output-folder"), books.dir.filePath(QStringLiteral("out"))} +
        books.paths;
    for (auto _ : state) {
        QProcess tool;
        tool.start(QStringLiteral(QUILLMARSH_REDUCE_BINARY), arguments);
        if (!tool.waitForFinished(600000) || tool.exitCode() != 0) {
            state.SkipWithError("quillmarsh-reduce failed");
            break;
        }
    }
    state.counters["workbooks/s"] =
        benchmark::Counter(double(kWorkbooks), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(reduceEightWorkbooks)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
