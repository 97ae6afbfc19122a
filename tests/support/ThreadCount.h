#pragma once

// How many threads this process has now: a test compares it before and after, so that no
// thread of the work outlives it.

#include <QDir>

inline qsizetype threadCount() {
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}
