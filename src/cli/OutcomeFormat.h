#pragma once

#include <QString>
#include <QStringList>

#include "cli/FileOutcome.h"

// Makes every name and message of the outcome fit on one line of output as `ls -b` shows names
// (see reduce/EscapedName.h): the source, the output, the error, the format note, and each
// sheet's name and reason. Done once, where the outcome is made; the lines below and a worker's
// JSON then carry the texts as shown, and the JSON stays valid whatever bytes a name holds.
void escapeOutcomeTexts(FileOutcome& outcome);

// The tab-separated line of a file: source, size before, size after, then the saved path, or
// for a check what would be saved and cut (and the cell formats and named styles before and
// after, when counted), or "error: " and the description. No line break.
QString outcomeTextLine(const FileOutcome& outcome, bool check);

// What standard error says about a file that was done: the format note, then one message per
// sheet that was left as it is ("source: sheet "Name" was left as it is: reason"), then why the
// cell formats were left as they are, when they were, then that the copy is larger than its
// source ("output is larger than its source (why)"), when it is.
QStringList fileNotes(const FileOutcome& outcome);

// The closing line: "N reduced, M failed" ("checked" for a check), with what was not started
// when the run was interrupted.
QString summaryTextLine(const RunSummary& summary);

// One JSON object on one line:
//   {"type":"file","source":…,"output":…|null,"bytes_before":…|null,"bytes_after":…|null,
//    "bytes_saved":…|null,"seconds":…,"engine":…,"sheets":[{"sheet":1,"name":…,
//    "rows_cut":…,"columns_cut":…,"left_uncut":…|null}],"format_note":…|null,
//    "formats_before":{"cell_formats":…,"named_styles":…}|null,"formats_after":…|null,
//    "formats_left":…|null,"grew":true|false|null,"grew_because":…|null,"error":…|null}
// formats_before and formats_after count the cell formats and named styles of the source and
// the copy (null when the engine did not count them: the office, --keep-formats);
// formats_left says why they were left as they are; grew, that the copy is larger than the
// source (null for a failure), and grew_because why that can be, when the engine knows.
QString outcomeJsonLine(const FileOutcome& outcome);

//   {"type":"summary","files":…,"reduced"|"checked":…,"failed":…,"not_started":…,
//    "interrupted":false|"SIGINT"…,"bytes_before":…,"bytes_after":…,"bytes_saved":…,
//    "seconds":…}
QString summaryJsonLine(const RunSummary& summary);

// Reads back a line of outcomeJsonLine; false when it is not one.
bool outcomeFromJsonLine(const QByteArray& line, FileOutcome& outcome);
