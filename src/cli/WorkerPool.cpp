#include "cli/WorkerPool.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "cli/OutcomeFormat.h"
#include "cli/QueueWorker.h"
#include "reduce/CallBound.h"
#include "reduce/EscapedName.h"
#include "reduce/WorkingCopy.h"
#include "shell/FileNameBytes.h"
#include "shell/TerminationSignals.h"

namespace {

const QString kEncodedArguments = QStringLiteral("--encoded-arguments");

// How often the pool looks for a terminating signal and at its workers' signs of life.
constexpr int kWatchMs = 50;
// How long a worker asked to end may take before it is killed.
constexpr qint64 kEndingGraceMs = 700;

FileOutcome failedOutcome(const SourceFile& file, const QString& error) {
    FileOutcome outcome;
    outcome.source = file.source;
    outcome.error = error;
    escapeOutcomeTexts(outcome);
    return outcome;
}

// One worker process and the file it has in hand.
struct Worker {
    std::unique_ptr<QProcess> process;
    int file = -1;            // -1 while it has none
    QByteArray output;        // standard output not yet read as lines
    QByteArray messages;      // standard error not yet passed on as lines
    QElapsedTimer heard;      // since its last sign of life
    QElapsedTimer toldToEnd;  // since it was asked to end; invalid until then
    bool timedOut = false;
    bool killed = false;
};

// Asks a worker to end: it abandons its file and removes what it made for it. A stopped one is
// woken so that it can.
void askToEnd(Worker& worker) {
    if (worker.toldToEnd.isValid() || worker.process->state() == QProcess::NotRunning) {
        return;
    }
    const auto pid = pid_t(worker.process->processId());
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    worker.process->closeWriteChannel();
    worker.toldToEnd.start();
}

// Why a worker that ended without answering for its file did so.
QString endedWithoutAnswer(const Worker& worker, qint64 boundSeconds) {
    const QProcess& process = *worker.process;
    if (worker.timedOut) {
        return QStringLiteral(
                   "timed out: the worker gave no sign of life for %1 seconds and "
                   "was ended")
            .arg(boundSeconds);
    }
    // A worker that caught the signal ends with 128 + its number, as a shell reports it.
    if (process.exitStatus() == QProcess::CrashExit) {
        return QStringLiteral("the worker was ended by signal %1").arg(process.exitCode());
    }
    if (process.exitCode() > 128) {
        return QStringLiteral("the worker was ended by signal %1").arg(process.exitCode() - 128);
    }
    return QStringLiteral("the worker ended with status %1 and no result").arg(process.exitCode());
}

}  // namespace

QStringList workerArguments(const QStringList& arguments) {
    // A process's arguments go out as UTF-8, which cannot hold a name's bytes that are not:
    // each argument travels percent-encoded, byte for byte.
    QStringList encoded{kEncodedArguments};
    for (const QString& argument : arguments) {
        encoded << QString::fromLatin1(fileNameBytes(argument).toPercentEncoding());
    }
    return encoded;
}

QStringList argumentsFromWorkerArguments(const QStringList& arguments) {
    if (arguments.value(0) != kEncodedArguments) {
        return arguments;
    }
    QStringList decoded;
    for (const QString& argument : arguments.mid(1)) {
        decoded << fileNameFromBytes(QByteArray::fromPercentEncoding(argument.toLatin1()));
    }
    return decoded;
}

WorkerPool::WorkerPool(QString program, QStringList perFileOptions, int jobs)
    : program_(std::move(program)), perFileOptions_(std::move(perFileOptions)), jobs_(jobs) {}

int WorkerPool::run(const QList<SourceFile>& files, const Events& events) {
    const int count = int(files.size());
    std::vector<std::optional<FileOutcome>> outcomes(count);
    std::vector<bool> ended(count, false);
    std::deque<int> waiting;
    int toReduce = 0;
    for (int index = 0; index < count; ++index) {
        waiting.push_back(index);
        toReduce += files[index].error.isEmpty() ? 1 : 0;
    }
    const qint64 boundMs = qint64(callBound().count());
    std::vector<std::unique_ptr<Worker>> workers;
    int running = 0;
    int reported = 0;
    int interruptedBy = 0;
    QEventLoop loop;

    // Reports, in order, every file whose turn has come; after an interruption, every file
    // that was done.
    auto report = [&] {
        while (reported < count && ended[reported]) {
            if (outcomes[reported]) {
                events.finished(reported, *outcomes[reported]);
            }
            ++reported;
        }
    };
    auto finishFile = [&](int index, FileOutcome outcome) {
        outcomes[index] = std::move(outcome);
        ended[index] = true;
        report();
    };
    auto passOnMessages = [&](Worker& worker, bool all) {
        worker.messages += worker.process->readAllStandardError();
        const qsizetype end = all ? worker.messages.size() : worker.messages.lastIndexOf('\n') + 1;
        if (end > 0 && events.workerMessages) {
            events.workerMessages(QString::fromLocal8Bit(worker.messages.left(end)));
        }
        worker.messages.remove(0, end);
    };
    // A file that cannot be reduced fails when its turn comes, as it would in one process.
    auto settleUnworkable = [&] {
        while (!waiting.empty() && !files[waiting.front()].error.isEmpty()) {
            const int index = waiting.front();
            waiting.pop_front();
            finishFile(index, failedOutcome(files[index], files[index].error));
        }
    };
    // The next waiting file for a free worker; with none left (or the run interrupted) its
    // input ends, and so does the worker.
    auto handOut = [&](Worker& worker) {
        if (worker.toldToEnd.isValid()) {
            return;
        }
        settleUnworkable();
        if (waiting.empty() || interruptedBy != 0) {
            worker.process->closeWriteChannel();
            return;
        }
        worker.file = waiting.front();
        waiting.pop_front();
        if (events.starting) {
            events.starting(worker.file);
        }
        const SourceFile& file = files[worker.file];
        worker.process->write(workRequest(file.path, file.destination) + '\n');
        worker.heard.restart();
    };
    auto readAnswers = [&](Worker& worker) {
        worker.output += worker.process->readAllStandardOutput();
        worker.heard.restart();
        qsizetype end = 0;
        while ((end = worker.output.indexOf('\n')) >= 0) {
            const QByteArray line = worker.output.left(end);
            worker.output.remove(0, end + 1);
            FileOutcome outcome;
            if (line.isEmpty() || worker.file < 0 || !outcomeFromJsonLine(line, outcome)) {
                continue;  // a sign of life
            }
            outcome.source = escapedName(files[worker.file].source);  // it had only the path
            const int index = worker.file;
            worker.file = -1;
            // A failure after the run was interrupted may be the interruption's doing: the
            // file was not done, and nothing of it is on disk.
            if (interruptedBy == 0 || !outcome.failed()) {
                finishFile(index, std::move(outcome));
            }
            handOut(worker);
        }
    };
    // A signal: nothing more is handed out, and every worker is asked to end.
    auto interrupt = [&] {
        interruptedBy = pendingTerminationSignal();
        waiting.clear();
        for (const auto& worker : workers) {
            askToEnd(*worker);
        }
    };

    std::function<void()> startWorker = [&] {
        workers.push_back(std::make_unique<Worker>());
        Worker* worker = workers.back().get();  // stays where it is: the callbacks keep it
        worker->process = std::make_unique<QProcess>();
        QProcess& process = *worker->process;
        process.setProgram(program_);
        process.setArguments(
            workerArguments(QStringList{QLatin1String(kQueueWorkerArgument)} + perFileOptions_));
        // A worker whose parent is gone (killed, say) is asked to end too, and so ends its
        // office and writes nothing more; one whose parent died before it could ask ends here.
        const pid_t parent = ::getpid();
        process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) {
                ::_exit(128 + SIGTERM);
            }
        });
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
                         [&, worker] { readAnswers(*worker); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &loop,
                         [&, worker] { passOnMessages(*worker, false); });
        auto workerEnded = [&, worker](const QString& cause) {
            if (interruptedBy == 0 && pendingTerminationSignal() != 0) {
                interrupt();
            }
            if (worker->file >= 0 || worker->killed) {
                // It may have had no chance to remove its working copy.
                removeWorkingCopiesOfDeadRuns(workingCopyFolder());
            }
            if (worker->file >= 0 && interruptedBy == 0) {
                const int index = worker->file;
                worker->file = -1;
                finishFile(index, failedOutcome(files[index], cause));
            }
            --running;
            settleUnworkable();
            if (!waiting.empty() && interruptedBy == 0) {
                startWorker();  // the files still waiting need a worker
            }
            if (running == 0) {
                loop.quit();
            }
        };
        QObject::connect(&process, &QProcess::finished, &loop, [&, worker, workerEnded] {
            readAnswers(*worker);
            passOnMessages(*worker, true);
            workerEnded(endedWithoutAnswer(*worker, boundMs / 1000));
        });
        QObject::connect(
            &process, &QProcess::errorOccurred, &loop,
            [&, worker, workerEnded](QProcess::ProcessError error) {
                if (error != QProcess::FailedToStart) {
                    return;  // finished follows
                }
                const QString cause =
                    QStringLiteral("no worker could be started: ") + worker->process->errorString();
                // Not from inside start(): the next worker may be started here.
                QTimer::singleShot(0, &loop, [workerEnded, cause] { workerEnded(cause); });
            });
        ++running;
        process.start();
        handOut(*worker);
    };

    // Signals, and workers that give no sign of life: stopped, or frozen.
    QElapsedTimer sinceWatch;
    sinceWatch.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        // When this program itself did not run for a while, its workers' output waits unread:
        // that is no silence of theirs.
        if (sinceWatch.restart() > boundMs / 2) {
            for (const auto& worker : workers) worker->heard.restart();
        }
        if (interruptedBy == 0 && pendingTerminationSignal() != 0) {
            interrupt();
        }
        for (const auto& worker : workers) {
            if (worker->process->state() == QProcess::NotRunning || worker->killed) {
                continue;
            }
            if (!worker->toldToEnd.isValid()) {
                if (worker->file >= 0 && worker->heard.elapsed() > boundMs) {
                    worker->timedOut = true;
                    askToEnd(*worker);
                }
            } else if (worker->toldToEnd.elapsed() > kEndingGraceMs) {
                worker->killed = true;
                ::kill(pid_t(worker->process->processId()), SIGKILL);
            }
        }
    });
    watch.start(kWatchMs);

    const int toStart = std::min(jobs_, toReduce);
    for (int i = 0; i < toStart; ++i) {
        startWorker();
    }
    if (running == 0) {
        settleUnworkable();
    }
    if (running > 0) {
        loop.exec();
    }
    if (interruptedBy == 0) {
        interruptedBy = pendingTerminationSignal();
    }
    if (interruptedBy != 0) {
        std::fill(ended.begin(), ended.end(), true);
    }
    report();
    return interruptedBy;
}
