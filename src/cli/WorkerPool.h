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

// Works on many files at once in worker processes (this program again, see QueueWorker.h) that
// live for the run and take the files one at a time, as each is free: every workbook still gets
// an application of its own, and a worker that fails takes only the file in hand with it.
//
// Every file ends reduced, failed or not started. A worker that ends without answering fails
// its file with the cause (the signal that ended it, say); one that gives no sign of life for
// callBound() (stopped, frozen) is killed and its file fails as timed out. A new worker then
// takes the files still waiting.
class WorkerPool {
  public:
    struct Events {
        // A worker starts on file index.
        std::function<void(int index)> starting;
        // File index is done. Called in the order of the files, each index once; after an
        // interruption only for files that were done.
        std::function<void(int index, const FileOutcome& outcome)> finished;
        // What a worker wrote to its standard error, line by line.
        std::function<void(const QString& text)> workerMessages;
    };

    WorkerPool(QString program, QStringList perFileOptions, int jobs);

    // Runs every file, up to jobs at once, and returns when all are done. When the program is
    // asked to end (a terminating signal), no further file is handed out and the workers are
    // asked to end at once: each abandons the file in hand and removes what it made for it
    // (one that does not end within a moment is killed). Returns the signal's number, else 0.
    int run(const QList<SourceFile>& files, const Events& events);

  private:
    QString program_;
    QStringList perFileOptions_;
    int jobs_;
};
