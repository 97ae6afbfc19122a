#include "cli/WorkerPool.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "cli/OutcomeFormat.h"
#include "reduce/EscapedName.h"
#include "shell/FileNameBytes.h"
#include "shell/TerminationSignals.h"

namespace {

const QString kEncodedArguments = QStringLiteral("--encoded-arguments");

// How often the pool looks for a terminating signal.
constexpr int kSignalPollMs = 50;

FileOutcome failedOutcome(const SourceFile& file, const QString& error) {
    FileOutcome outcome;
    outcome.source = file.source;
    outcome.error = error;
    escapeOutcomeTexts(outcome);
    return outcome;
}

// The worker's answer: its line for the file, or what went wrong.
std::optional<FileOutcome> workerOutcome(QProcess& worker, const SourceFile& file) {
    const QList<QByteArray> lines = worker.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        FileOutcome outcome;
        if (outcomeFromJsonLine(line, outcome)) {
            outcome.source = escapedName(file.source);  // the worker knew it by its path
            return outcome;
        }
    }
    if (worker.exitStatus() == QProcess::NormalExit && worker.exitCode() > 128) {
        return std::nullopt;  // interrupted before the file was done
    }
    return failedOutcome(file, worker.exitStatus() == QProcess::CrashExit
                                   ? QStringLiteral("the worker crashed")
                                   : QStringLiteral("the worker ended with status %1 and no result")
                                         .arg(worker.exitCode()));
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
    std::vector<std::unique_ptr<QProcess>> workers(count);
    int next = 0;
    int reported = 0;
    int running = 0;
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
    auto endIfDone = [&] {
        if (running == 0 && (next == count || interruptedBy != 0)) {
            loop.quit();
        }
    };
    std::function<void()> startMore = [&] {
        while (running < jobs_ && next < count && interruptedBy == 0) {
            const int index = next++;
            const SourceFile& file = files[index];
            if (!file.error.isEmpty()) {
                outcomes[index] = failedOutcome(file, file.error);
                ended[index] = true;
                continue;
            }
            if (events.starting) {
                events.starting(index);
            }
            auto& worker = workers[index];
            worker = std::make_unique<QProcess>();
            worker->setProgram(program_);
            worker->setArguments(
                workerArguments(perFileOptions_ + QStringList{QStringLiteral("--json"),
                                                              QStringLiteral("--"), file.path}));
            worker->setStandardInputFile(QProcess::nullDevice());
            // A worker whose run ends at once (killed, say) is asked to end too, and so ends
            // its office instead of working on for nobody.
            worker->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
            QObject::connect(worker.get(), &QProcess::finished, &loop, [&, index] {
                QProcess& done = *workers[index];
                const QString messages = QString::fromLocal8Bit(done.readAllStandardError());
                if (!messages.isEmpty() && events.workerMessages) {
                    events.workerMessages(messages);
                }
                outcomes[index] = workerOutcome(done, files[index]);
                ended[index] = true;
                --running;
                startMore();
                report();
                endIfDone();
            });
            QObject::connect(worker.get(), &QProcess::errorOccurred, &loop,
                             [&, index](QProcess::ProcessError error) {
                                 if (error != QProcess::FailedToStart) {
                                     return;  // finished follows
                                 }
                                 outcomes[index] = failedOutcome(
                                     files[index], QStringLiteral("no worker could be started: ") +
                                                       workers[index]->errorString());
                                 ended[index] = true;
                                 --running;
                                 QTimer::singleShot(0, &loop, [&] {
                                     startMore();
                                     report();
                                     endIfDone();
                                 });
                             });
            ++running;
            worker->start();
        }
    };

    // A terminating signal: start nothing more and end the running workers; each ends its own
    // office on the way out. (From a terminal they have had the signal already.)
    QTimer signalWatch;
    QObject::connect(&signalWatch, &QTimer::timeout, &loop, [&] {
        if (interruptedBy != 0 || pendingTerminationSignal() == 0) {
            return;
        }
        interruptedBy = pendingTerminationSignal();
        for (const auto& worker : workers) {
            if (worker && worker->state() != QProcess::NotRunning) {
                ::kill(pid_t(worker->processId()), SIGTERM);
            }
        }
        for (int index = next; index < count; ++index) {
            ended[index] = true;
        }
        endIfDone();
    });
    signalWatch.start(kSignalPollMs);

    startMore();
    report();
    if (!(running == 0 && next == count)) {
        loop.exec();
    }
    if (interruptedBy != 0) {
        std::fill(ended.begin(), ended.end(), true);
    }
    report();
    return interruptedBy;
}
