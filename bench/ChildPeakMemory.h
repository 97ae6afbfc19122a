#pragma once

// Runs the command-line program in a process of its own and tells its peak resident memory, as
// the kernel measured it for that process alone; on request, on one core only.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <algorithm>
#include <optional>

// The first core this process may run on.
inline int firstAllowedCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) return cpu;
        }
    }
    return 0;
}

// quillmarsh-reduce --engine native --output-folder folder source, with every thread of it on
// the core onlyCpu when given; the peak in kilobytes, or nullopt when the reduction failed.
inline std::optional<long> reduceInChildPeakKb(const QString& folder, const QString& source,
                                               std::optional<int> onlyCpu = std::nullopt) {
    const QByteArray program =
        QFile::encodeName(QCoreApplication::applicationDirPath() + "/quillmarsh-reduce");
    const QByteArray out = QFile::encodeName(folder);
    const QByteArray input = QFile::encodeName(source);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (onlyCpu) {
            // Threads started later inherit the mask: the whole program shares the one core.
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(*onlyCpu, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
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
