#pragma once

// One reduction as the batch run does it (open, trim, save), timed once per benchmark iteration.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>
#include <exception>

#include "reduce/InstanceControl.h"
#include "reduce/ReduceProgress.h"
#include "reduce/WorkbookTrim.h"

inline void reduceFile(SpreadsheetEngine& engine, const QString& source, const QString& target) {
    auto application = OpenWorkbookInExcel(engine, source);
    Workbook& workbook = application->workbook(application->workbookCount());
    NoProgress progress;
    ReduceWorkbook(workbook, progress);
    workbook.saveAs(target);
    application->quit();
}

// Reduces source to target in every iteration; a failure skips the benchmark with its reason.
// Counts the sizes before and after.
inline void reduceEachIteration(benchmark::State& state, SpreadsheetEngine& engine,
                                const QString& source, const QString& target) {
    for (auto _ : state) {
        try {
            reduceFile(engine, source, target);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["bytes_before"] = double(QFileInfo(source).size());
    state.counters["bytes_after"] = double(QFileInfo(target).size());
}
