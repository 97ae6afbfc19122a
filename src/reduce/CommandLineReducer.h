#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

#include "reduce/EngineChoice.h"
#include "reduce/SpreadsheetAutomation.h"

// Makes the engine that --engine chose.
using EngineFactory = std::function<std::unique_ptr<SpreadsheetEngine>(EngineChoice)>;

// quillmarsh-reduce [--output-folder DIR] [--engine native|office|auto] FILE...
// Reduces each file in its own office instance and saves NAME-reduced.EXT into DIR (default:
// the current folder). Prints one tab-separated line per file as soon as it is done, then
// "N reduced, M failed". Returns 0 when every file was reduced, 1 when any failed, 2 for a
// usage error.
int runCommandLineReducer(const QStringList& arguments, const EngineFactory& makeEngine,
                          QTextStream& out, QTextStream& err);

QString commandLineUsage();
