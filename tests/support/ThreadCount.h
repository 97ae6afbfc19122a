#pragma once

// How many threads this process has now: a test compares it before and after, so that no
// thread of the work outlives it.

#include <QDir>
#include <QThread>

inline qsizetype threadCount() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// The count once the threads that have just ended are gone from it: the system lists a thread
// for a moment after it has been joined.
inline qsizetype settledThreadCount() {
    qsizetype last = threadCount();
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(20);
        const qsizetype now = threadCount();
        if (now == last) return now;
        last = now;
    }
    return last;
}
