// Both programs ignore SIGPIPE: a write to a pipe or socket whose reader has gone (a closed
// output pipe, an office that ended under its connection) fails instead of killing the program
// before it has ended its offices.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "reduce/OfficeProcesses.h"

namespace {

// The signals a process ignores, from its status in /proc; 0 when it cannot be read.
quint64 ignoredSignals(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

}  // namespace

class TestProgramSignals : public QObject {
    Q_OBJECT

  private slots:
    void ignoresSigpipe_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("stopWith");
        QTest::newRow("quillmarsh")
            << QStringLiteral(QUILLMARSH_BINARY) << QStringList{} << int(SIGTERM);
        QTest::newRow("quillmarsh-reduce")
            << QStringLiteral(QUILLMARSH_REDUCE_BINARY) << QStringList{QStringLiteral("Book.xlsx")}
            << int(SIGINT);
    }

    void ignoresSigpipe() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, stopWith);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // An office that starts and never answers keeps either program waiting on it.
        const QString office = root.filePath(QStringLiteral("silent-office"));
        {
            QFile script(office);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nwhile :; do sleep 1; done\n");
        }
        QVERIFY(QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            QFile book(root.filePath(QStringLiteral("Book.xlsx")));
            QVERIFY(book.open(QIODevice::WriteOnly));
            book.write("not opened: the office never answers");
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLMARSH_SOFFICE"), office);
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), root.path());
        env.insert(QStringLiteral("TEMP"), root.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.path());
        // Whatever this test inherited, the program starts with SIGPIPE at its default: only the
        // program itself can have it ignored.
        p.setChildProcessModifier([] { ::signal(SIGPIPE, SIG_DFL); });
        p.start(program, arguments);
        QVERIFY(p.waitForStarted());
        const qint64 pid = p.processId();
        const auto stop = qScopeGuard([&] {
            if (p.state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(pid), stopWith);
                p.waitForFinished(60000);
            }
        });
        // The office is started after the program has set up its signals.
        QTRY_VERIFY_WITH_TIMEOUT(!officeProcessesOf(pid).isEmpty(), 60000);
        const quint64 ignored = ignoredSignals(pid);
        ::kill(static_cast<pid_t>(pid), stopWith);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(officeProcessesOf(pid).isEmpty());
        // The window's place is given up too, though the program ends without destructors.
        QCOMPARE(QDir(root.path()).entryList({QStringLiteral("quillmarsh-*-window-*.lock")}),
                 QStringList());
        QVERIFY2(ignored & (quint64(1) << (SIGPIPE - 1)), qPrintable(QString::number(ignored, 16)));
    }
};

QTEST_GUILESS_MAIN(TestProgramSignals)
#include "tst_programsignals.moc"
