#pragma once

// A workbook opened by one engine, trimmed by the program's own trim and saved, as the batch
// run does it: what the trim left uncut and what the save did with the cell formats.

#include <QString>
#include <QStringList>

#include "RecordingProgress.h"
#include "reduce/SpreadsheetAutomation.h"
#include "reduce/WorkbookTrim.h"

struct TrimmedCopy {
    QStringList left;
    FormatReport formats;
};

inline TrimmedCopy trimAndSave(SpreadsheetEngine& engine, const QString& source,
                               const QString& target) {
    auto application = engine.createApplication();
    Workbook& workbook = application->openWorkbook(source, false);
    RecordingProgress progress;
    ReduceWorkbook(workbook, progress);
    workbook.saveAs(target);
    TrimmedCopy copy{progress.left, workbook.savedFormats()};
    application->quit();
    return copy;
}
