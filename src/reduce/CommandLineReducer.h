#pragma once

#include <QStringList>
#include <QTextStream>

#include "reduce/SpreadsheetAutomation.h"

// quillmarsh-reduce [--output-folder DIR] FILE...
// Reduces each file in its own office instance and saves NAME-reduced.EXT into DIR (default:
// the current folder). Prints one tab-separated line per file as soon as it is done, then
// "N reduced, M failed". Returns 0 when every file was reduced, 1 when any failed, 2 for a
// usage error.
int runCommandLineReducer(const QStringList& arguments, SpreadsheetEngine& engine, QTextStream& out,
                          QTextStream& err);

QString commandLineUsage();
