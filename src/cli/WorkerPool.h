#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "cli/FileOutcome.h"
#include "cli/SourceFiles.h"

// The command line of a worker that is to see arguments, and the arguments a command line
// stands for (itself unless it is a worker's). Names of any bytes come through unchanged.
QStringList workerArguments(const QStringList& arguments);
QStringList argumentsFromWorkerArguments(const QStringList& arguments);

// Works on many files at once: each file goes to a worker process of its own (this program,
// run on that one file with the per-file options and --json), so every workbook has its own
// office, and a failure or crash stays with its file.
class WorkerPool {
  public:
    struct Events {
        // A worker starts on file index.
        std::function<void(int index)> starting;
        // File index is done. Called in the order of the files, each index once; after an
        // interruption only for files that were done.
        std::function<void(int index, const FileOutcome& outcome)> finished;
        // What a worker wrote to its standard error.
        std::function<void(const QString& text)> workerMessages;
    };

    WorkerPool(QString program, QStringList perFileOptions, int jobs);

    // Runs every file, up to jobs at once, and returns when all are done. When the program is
    // asked to end (a terminating signal), no further worker starts, the running ones are ended
    // and waited for, and the signal's number is returned; otherwise 0.
    int run(const QList<SourceFile>& files, const Events& events);

  private:
    QString program_;
    QStringList perFileOptions_;
    int jobs_;
};
