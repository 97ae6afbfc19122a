#include "cli/QueueWorker.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "cli/CommandLineOptions.h"
#include "cli/FileWork.h"
#include "cli/OutcomeFormat.h"
#include "reduce/WorkingCopy.h"
#include "shell/FileNameBytes.h"
#include "shell/ProtectedFiles.h"
#include "shell/TerminationSignals.h"

namespace {

// Often enough for any bound the parent may keep, rarely enough to cost nothing.
constexpr auto kSignOfLifeInterval = std::chrono::milliseconds(200);

void writeAll(const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the parent is gone: nobody reads any more
        data += n;
        left -= n;
    }
}

// Standard output: whole answers, and in between the signs of life from a thread of their own.
// They stop only when the whole process stops (SIGSTOP, say), which is what the parent is to
// notice; work that takes long but goes on is not mistaken for a hang.
class Answers {
  public:
    Answers()
        : signs_([this](std::stop_token stop) {
              std::mutex idle;
              std::unique_lock lock(idle);
              while (!wake_.wait_for(lock, stop, kSignOfLifeInterval, [] { return false; })) {
                  if (stop.stop_requested()) return;
                  send({});
              }
          }) {}

    void send(const QByteArray& line) {
        const std::lock_guard lock(writing_);
        writeAll(line + '\n');
    }

  private:
    std::mutex writing_;
    std::condition_variable_any wake_;
    // Last: it starts when the rest exists and is joined before any of it goes.
    std::jthread signs_;
};

// The next request, without its line break; nullopt when the input ends or fails, or when a
// signal asks the worker to end (also while it waits for a request).
std::optional<QByteArray> nextRequest(QByteArray& buffered) {
    for (;;) {
        const qsizetype end = buffered.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = buffered.left(end);
            buffered.remove(0, end + 1);
            return line;
        }
        if (pendingTerminationSignal() != 0) {
            return std::nullopt;
        }
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminationWakeDescriptor(), POLLIN, 0}};
        if (::poll(watched, watched[1].fd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (watched[0].revents == 0) {
            continue;  // the wake descriptor: the signal is seen above
        }
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffered.append(chunk, n);
    }
}

}  // namespace

QByteArray workRequest(const QString& path, const QString& destination) {
    return fileNameBytes(path).toPercentEncoding() + ' ' +
           fileNameBytes(destination).toPercentEncoding();
}

bool workFromRequest(const QByteArray& line, QString& path, QString& destination) {
    const qsizetype space = line.indexOf(' ');
    if (space <= 0) {
        return false;
    }
    path = fileNameFromBytes(QByteArray::fromPercentEncoding(line.left(space)));
    destination = fileNameFromBytes(QByteArray::fromPercentEncoding(line.mid(space + 1)));
    return true;
}

int runQueueWorker(const QStringList& perFileOptions, const EngineFactory& makeEngine) {
    // The parent has parsed these options already; only the files are missing from them, and
    // they come on standard input.
    const CommandLineOptions options = parseCommandLine(perFileOptions).options;
    const std::unique_ptr<SpreadsheetEngine> engine = makeEngine(options.engine);
    Answers answers;
    QByteArray buffered;
    while (const std::optional<QByteArray> request = nextRequest(buffered)) {
        SourceFile file;
        FileOutcome outcome;
        if (workFromRequest(*request, file.path, file.destination)) {
            file.source = file.path;
            ProtectedFiles sources;
            sources.add(file.path);
            outcome = reduceFile(file, options.check, *engine, sources);
        } else {
            outcome.error = QStringLiteral("the worker could not read which file to reduce");
        }
        // Cut short by a signal: abandoned. A result written before it came is reported.
        if (pendingTerminationSignal() != 0 && outcome.output.isEmpty()) {
            break;
        }
        answers.send(outcomeJsonLine(outcome).toUtf8());
    }
    forgetWorkingCopies(workingCopyFolder());
    const int signal = pendingTerminationSignal();
    return signal == 0 ? 0 : 128 + signal;
}
