#pragma once

// Runs the command-line program in a process of its own and tells its peak resident memory, as
// the kernel measured it for that process alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <optional>

// quillmarsh-reduce --engine native --output-folder folder source; the peak in kilobytes, or
// nullopt when the reduction failed.
inline std::optional<long> reduceInChildPeakKb(const QString& folder, const QString& source) {
    const QByteArray program =
        QFile::encodeName(QCoreApplication::applicationDirPath() + "/quillmarsh-reduce");
    const QByteArray out = QFile::encodeName(folder);
    const QByteArray input = QFile::encodeName(source);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program.constData(), program.constData(), "--engine", "native", "--output-folder",
              out.constData(), input.constData(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return usage.ru_maxrss;
}

// The largest peak over the benchmark's iterations, one reduction each; a failed reduction
// skips the benchmark.
inline long peakKbOfEachIteration(benchmark::State& state, const QString& folder,
                                  const QString& source) {
    long peakKb = 0;
    for (auto _ : state) {
        const auto peak = reduceInChildPeakKb(folder, source);
        if (!peak) {
            state.SkipWithError("the reduction failed");
            break;
        }
        peakKb = std::max(peakKb, *peak);
    }
    return peakKb;
}
