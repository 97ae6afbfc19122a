#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "reduce/FileSize.h"
#include "reduce/SpreadsheetAutomation.h"

// What one sheet of a workbook lost, or would lose, to the reduction.
struct SheetOutcome {
    // The sheet's number in the workbook, from 1, and its name.
    int sheet = 0;
    QString name;
    int rowsCut = 0;
    int columnsCut = 0;
    // Why the sheet was left as it is (a protected sheet); empty when it was not.
    QString leftUncut;
};

// How the work on one file ended.
struct FileOutcome {
    // The file as the command line named it (or as found in a folder it named).
    QString source;
    // The reduced copy; empty for a check and for a failure.
    QString output;
    // Sizes in bytes; -1 when unknown. After a check, bytesAfter is the size the reduced copy
    // would have.
    qint64 bytesBefore = -1;
    qint64 bytesAfter = -1;
    // Wall-clock time spent on the file.
    double seconds = 0;
    // The engine that opened the workbook; empty when none did.
    QString engine;
    QList<SheetOutcome> sheets;
    // How the copy's format differs from the source's, when it must; empty otherwise.
    QString formatNote;
    // The cell formats and named styles of the source and of the copy, when the engine counted
    // them, and why they were left as they are, when they were.
    std::optional<FormatCounts> formatsBefore;
    std::optional<FormatCounts> formatsAfter;
    QString formatsLeft;
    // Why the copy can be larger than its source, when it is and the engine knows.
    QString grewBecause;
    // Why the file failed; empty when it did not.
    QString error;

    bool failed() const { return !error.isEmpty(); }
    // The copy (made, or measured for a check) is larger than its source.
    bool grew() const { return !failed() && copyIsLarger(bytesBefore, bytesAfter); }
};

// What a whole run did.
struct RunSummary {
    int files = 0;
    int succeeded = 0;
    int failed = 0;
    int notStarted = 0;
    // The signal that ended the run early, or 0.
    int interruptedBy = 0;
    bool check = false;
    // Sums over the files that succeeded.
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
    double seconds = 0;
};
