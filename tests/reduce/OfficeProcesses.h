#pragma once

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

// What the tests look at from outside: the office processes a program started and the private
// profiles in the temporary folder. Both carry the starting program's pid in their names.

// Office processes started by the program with this pid that still run.
inline QList<pid_t> officeProcessesOf(qint64 program) {
    QList<pid_t> found;
    const QByteArray marker = "pipe,name=quillmarsh-" + QByteArray::number(program) + "-";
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

inline QList<pid_t> ourOfficeProcesses() { return officeProcessesOf(::getpid()); }

// The one office of ours that is running now and was not in `before`.
inline pid_t officeStartedSince(const QList<pid_t>& before) {
    QList<pid_t> started = ourOfficeProcesses();
    for (pid_t p : before) {
        started.removeAll(p);
    }
    return started.size() == 1 ? started.first() : -1;
}

// This test program's profiles only, so that other programs running meanwhile do not count;
// the one prepared profile that every office of a program starts from stays for the program's
// life and does not count either.
inline QSet<QString> officeProfiles() {
    const QString ours = QStringLiteral("quillmarsh-office-%1-*").arg(::getpid());
    QStringList names = QDir(QDir::tempPath()).entryList({ours}, QDir::Dirs);
    names.removeAll(QStringLiteral("quillmarsh-office-%1-prepared").arg(::getpid()));
    return QSet<QString>(names.begin(), names.end());
}

// The office pipes' sockets of the program with this pid (the office makes them in /tmp).
inline QSet<QString> officeSocketsOf(qint64 program) {
    const QString ours = QStringLiteral("OSL_PIPE_%1_quillmarsh-%2-*").arg(::getuid()).arg(program);
    const QStringList names =
        QDir(QStringLiteral("/tmp")).entryList({ours}, QDir::System | QDir::Files | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}

// The sockets of the offices' single-instance pipes, any program's (named after a profile).
inline QSet<QString> singleInstanceSockets() {
    const QString all = QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_*").arg(::getuid());
    const QStringList names =
        QDir(QStringLiteral("/tmp")).entryList({all}, QDir::System | QDir::Files | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}

// The office's own temporary files ("lu" and random letters) in a folder.
inline QStringList officeTemporaryFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("lu*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}
