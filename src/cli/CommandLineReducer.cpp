#include "cli/CommandLineReducer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <cstring>

#include "cli/CommandLineOptions.h"
#include "cli/FileWork.h"
#include "cli/OutcomeFormat.h"
#include "cli/PathByBytes.h"
#include "cli/ProgressLine.h"
#include "cli/QueueWorker.h"
#include "cli/ResultPlan.h"
#include "cli/SourceFiles.h"
#include "cli/WorkerPool.h"
#include "reduce/EscapedName.h"
#include "reduce/WorkingCopy.h"
#include "shell/FileNameBytes.h"
#include "shell/ProductSettings.h"
#include "shell/ProtectedFiles.h"
#include "shell/TerminationSignals.h"

namespace {

// Prints each file's line (or JSON object) and keeps the run's sums.
class OutcomePrinter {
  public:
    OutcomePrinter(QTextStream& out, QTextStream& err, ProgressLine& progress,
                   const CommandLineOptions& options, int files)
        : out_(out), err_(err), progress_(progress), json_(options.json) {
        summary_.files = files;
        summary_.check = options.check;
    }

    void print(const FileOutcome& outcome) {
        progress_.clear();
        out_ << (json_ ? outcomeJsonLine(outcome) : outcomeTextLine(outcome, summary_.check))
             << '\n';
        out_.flush();
        // In JSON the format note and the sheets left as they are are part of the file's object.
        if (!json_) {
            for (const QString& message : fileNotes(outcome)) {
                err_ << "quillmarsh-reduce: " << message << '\n';
            }
            err_.flush();
        }
        if (outcome.failed()) {
            ++summary_.failed;
        } else {
            ++summary_.succeeded;
            summary_.bytesBefore += std::max<qint64>(outcome.bytesBefore, 0);
            summary_.bytesAfter += std::max<qint64>(outcome.bytesAfter, 0);
        }
    }

    // The closing line; returns the exit status.
    int finish(int interruptedBy, double seconds) {
        progress_.clear();
        summary_.interruptedBy = interruptedBy;
        summary_.notStarted = summary_.files - summary_.succeeded - summary_.failed;
        summary_.seconds = seconds;
        out_ << (json_ ? summaryJsonLine(summary_) : summaryTextLine(summary_)) << '\n';
        out_.flush();
        if (interruptedBy != 0) {
            return 128 + interruptedBy;
        }
        return summary_.failed == 0 ? 0 : 1;
    }

  private:
    QTextStream& out_;
    QTextStream& err_;
    ProgressLine& progress_;
    bool json_;
    RunSummary summary_;
};

// Works on the files one after the other in this process. Returns the signal that cut the run
// short, or 0.
int runEachInTurn(const QList<SourceFile>& files, bool check, const ProtectedFiles& sources,
                  SpreadsheetEngine& engine, ProgressLine& progressLine, OutcomePrinter& printer) {
    const int count = int(files.size());
    for (int index = 0; index < count; ++index) {
        const SourceFile& file = files[index];
        if (file.error.isEmpty()) {
            progressLine.show(index + 1, count, escapedName(file.source));
        }
        const FileOutcome outcome = reduceFile(file, check, engine, sources);
        // A file cut short by a signal is abandoned and not reported: it was not done. One whose
        // result was written before the signal came is reported, as the disk shows it.
        if (pendingTerminationSignal() != 0 && outcome.output.isEmpty()) {
            break;
        }
        printer.print(outcome);
        if (pendingTerminationSignal() != 0) {
            break;
        }
    }
    return pendingTerminationSignal();
}

// Works on up to options.jobs files at once, each in a worker process. Returns the signal that
// cut the run short, or 0.
int runInWorkers(const QList<SourceFile>& files, const CommandLineOptions& options,
                 QTextStream& err, ProgressLine& progressLine, OutcomePrinter& printer) {
    WorkerPool pool(QCoreApplication::applicationFilePath(), options.perFileOptions, options.jobs);
    WorkerPool::Events events;
    events.starting = [&](int index) {
        progressLine.show(index + 1, int(files.size()), escapedName(files[index].source));
    };
    events.finished = [&](int, const FileOutcome& outcome) { printer.print(outcome); };
    events.workerMessages = [&](const QString& text) {
        progressLine.clear();
        err << text;
        err.flush();
    };
    return pool.run(files, events);
}

}  // namespace

int runCommandLineReducer(const QStringList& arguments, const EngineFactory& makeEngine,
                          QTextStream& out, QTextStream& err, bool progress) {
    const QStringList decoded = argumentsFromWorkerArguments(arguments);
    if (decoded.value(0) == QLatin1String(kQueueWorkerArgument)) {
        return runQueueWorker(decoded.mid(1), makeEngine);
    }
    const ParsedCommandLine parsed = parseCommandLine(decoded);
    if (!parsed.error.isEmpty()) {
        err << usageErrorText(escapedName(parsed.error));
        return 2;
    }
    const CommandLineOptions& options = parsed.options;
    if (options.help) {
        out << commandLineUsage();
        return 0;
    }
    if (options.version) {
        out << "quillmarsh-reduce " << kProductVersion << "\n";
        return 0;
    }
    const QString outputFolderText =
        options.outputFolder.isEmpty() ? QStringLiteral(".") : options.outputFolder;
    if (!isFolderPath(outputFolderText)) {
        err << "quillmarsh-reduce: the output folder " << escapedName(outputFolderText)
            << " does not exist\n";
        return 2;
    }
    const QString outputFolder = absolutePathOf(outputFolderText);
    // Checked before any workbook is reduced, with the rights this process really has. A check
    // writes nothing there.
    if (!options.check && ::faccessat(AT_FDCWD, fileNameBytes(outputFolder).constData(),
                                      W_OK | X_OK, AT_EACCESS) != 0) {
        err << "quillmarsh-reduce: the output folder " << escapedName(outputFolder)
            << " cannot be written: " << QString::fromLocal8Bit(std::strerror(errno)) << "\n";
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    QList<SourceFile> files =
        sourceFilesFrom(options.arguments, options.recursive, options.extensions, outputFolder);
    // Every result's place is settled here, before any office (or worker) starts.
    ProtectedFiles sources;
    if (!options.check) {
        planResults(files, outputFolder, sources);
    }
    const int count = int(files.size());
    ProgressLine progressLine(err, progress);
    OutcomePrinter printer(out, err, progressLine, options, count);

    // With workers, each makes its own engine from the --engine it is given.
    int interruptedBy = 0;
    if (options.jobs > 1 && count > 1) {
        interruptedBy = runInWorkers(files, options, err, progressLine, printer);
    } else {
        const std::unique_ptr<SpreadsheetEngine> engine = makeEngine(options.engine);
        interruptedBy =
            runEachInTurn(files, options.check, sources, *engine, progressLine, printer);
    }
    forgetWorkingCopies(workingCopyFolder());
    return printer.finish(interruptedBy, clock.elapsed() / 1000.0);
}
