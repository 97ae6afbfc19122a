#pragma once

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>

// What the tests look at from outside: the office processes this test program started and the
// private profiles in the temporary folder.
inline QList<pid_t> ourOfficeProcesses() {
    QList<pid_t> found;
    const QByteArray marker = "pipe,name=quillmarsh-" + QByteArray::number(::getpid()) + "-";
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker)) {
            // A zombie still has its command line; only count processes that run.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ")) {
                found << pid;
            }
        }
    }
    return found;
}

inline QSet<QString> officeProfiles() {
    const QStringList names =
        QDir(QDir::tempPath()).entryList({QStringLiteral("quillmarsh-office-*")}, QDir::Dirs);
    return QSet<QString>(names.begin(), names.end());
}
