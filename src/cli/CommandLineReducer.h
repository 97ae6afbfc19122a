#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

#include "reduce/EngineChoice.h"
#include "reduce/SpreadsheetAutomation.h"

// Makes the engine that --engine and --keep-formats chose.
using EngineFactory = std::function<std::unique_ptr<SpreadsheetEngine>(const EngineSettings&)>;

// quillmarsh-reduce [OPTION...] FILE|FOLDER... (see commandLineUsage() for the options)
// Reduces each file in its own office instance and saves NAME-reduced.EXT into the output
// folder (default: the current folder). Prints one line per file, in the order given, as soon
// as it and the files before it are done, then a summary line. With progress, standard error
// shows which file is at work. Returns 0 when every file was reduced, 1 when any failed, 2 for
// a usage error, 128 + N when signal N ended the run.
int runCommandLineReducer(const QStringList& arguments, const EngineFactory& makeEngine,
                          QTextStream& out, QTextStream& err, bool progress = false);
