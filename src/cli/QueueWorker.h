#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "cli/CommandLineReducer.h"

// The other end of WorkerPool: a quillmarsh-reduce process that lives as long as the run and
// reduces the files its parent hands it, one at a time, each in an application of its own.
//
// Standard input brings one request per file: a line with its path and its destination (empty
// for a check). Standard output answers each with the file's JSON line (outcomeJsonLine) and,
// between answers, with an empty line a few times a second for as long as the process runs:
// the sign of life its parent watches.

// The first argument of a worker's command line; the per-file options follow it.
inline constexpr const char* kQueueWorkerArgument = "--queue-worker";

// A request line without its line break, and back. Each name travels percent-encoded, byte for
// byte, so any name fits on the line.
QByteArray workRequest(const QString& path, const QString& destination);
bool workFromRequest(const QByteArray& line, QString& path, QString& destination);

// Serves requests until standard input ends or a signal asks the worker to end. A file that a
// signal cuts short before its result is written is abandoned: no answer, and its working copy
// goes. Returns 0, or 128 + the signal.
int runQueueWorker(const QStringList& perFileOptions, const EngineFactory& makeEngine);
