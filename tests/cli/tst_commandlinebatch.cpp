// quillmarsh-reduce on many files, as scripts run it: --jobs, --json, --recursive, --check,
// the progress line and Ctrl-C, with the real program, real workbooks and real offices.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "OfficeProcesses.h"
#include "WorkbookMaker.h"
#include "folders/FolderTree.h"
#include "support/FileDigest.h"

namespace {

QStringList entriesOf(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Saving an xls or xlsx, the office writes formatting only up to 1,000 rows past the last
// filled row: what a sheet formatted to row 3000 with data to row 3 holds in those formats.
constexpr int kRowsCutXl = 1000;
constexpr int kRowsCutOds = 2997;

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid && fields[0] != "Z") {
            children << entry.toLongLong();
        }
    }
    return children;
}

QList<QJsonObject> jsonLines(const QByteArray& output) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty()) {
            QJsonParseError error;
            objects << QJsonDocument::fromJson(line, &error).object();
            if (error.error != QJsonParseError::NoError) {
                qWarning("not a JSON line: %s", line.constData());
            }
        }
    }
    return objects;
}

}  // namespace

class TestCommandLineBatch : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void jobsKeepTheOrderAndTheResults_data();
    void jobsKeepTheOrderAndTheResults();
    void checkOfAFolderTreeWritesNothing();
    void progressLineOnlyOnATerminal();
    void interruptEndsEveryWorkerAndOffice();

  private:
    QProcess* start(const QStringList& arguments);
    void finish(QProcess* process, int status);

    QTemporaryDir work_;
    QTemporaryDir temp_;  // TMPDIR and TEMP of the tool: must be empty after every run
    std::unique_ptr<FolderTree> tree_;
    std::unique_ptr<QProcess> process_;
};

void TestCommandLineBatch::initTestCase() {
    QVERIFY(work_.isValid() && temp_.isValid());
    // Values to row 3 and column 2, formatting to row 3000 and column 30.
    SheetSpec bloated;
    bloated.cells = {{1, 1, QStringLiteral("Region")},
                     {1, 2, QStringLiteral("Sales")},
                     {2, 1, QStringLiteral("North")},
                     {2, 2, 120.0},
                     {3, 2, QStringLiteral("=B2*2")}};
    bloated.filled = {{1, 1, 3000, 30}};
    SheetSpec small;
    small.cells = {{1, 1, QStringLiteral("total")}, {1, 2, 3.0}};

    WorkbookMaker maker;
    maker.make(work_.filePath(QStringLiteral("Quarterly ä.xlsx")), {bloated, small});
    SheetSpec locked = bloated;
    locked.name = QStringLiteral("Payroll");
    locked.protect = true;
    maker.make(work_.filePath(QStringLiteral("budget.ods")), {bloated, locked});
    QFile junk(work_.filePath(QStringLiteral("notes.xls")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("these are my notes, not a workbook\n");
    junk.close();

    tree_ = std::make_unique<FolderTree>();
    tree_->folder("sub");
    maker.make(tree_->root() + QStringLiteral("sub/b.ods"), {bloated});
    maker.make(tree_->root() + QStringLiteral("a.xls"), {bloated});
    QVERIFY(QFile::copy(tree_->root() + QStringLiteral("a.xls"),
                        tree_->root() + QStringLiteral("~$a.xls")));
    QVERIFY(QFile::copy(tree_->root() + QStringLiteral("a.xls"),
                        tree_->root() + QStringLiteral(".hidden.xls")));
    tree_->file("readme.txt");
}

QProcess* TestCommandLineBatch::start(const QStringList& arguments) {
    process_ = std::make_unique<QProcess>();
    process_->setWorkingDirectory(work_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp_.path());
    env.insert(QStringLiteral("TEMP"), temp_.path());
    process_->setProcessEnvironment(env);
    process_->start(QStringLiteral(QUILLMARSH_REDUCE_BINARY), arguments);
    return process_.get();
}

void TestCommandLineBatch::finish(QProcess* process, int status) {
    QVERIFY(process->waitForFinished(600000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), status);
}

void TestCommandLineBatch::jobsKeepTheOrderAndTheResults_data() {
    QTest::addColumn<int>("jobs");
    QTest::newRow("one at a time") << 1;
    QTest::newRow("two at once") << 2;
}

void TestCommandLineBatch::jobsKeepTheOrderAndTheResults() {
    QFETCH(int, jobs);
    const QStringList sources = {"Quarterly ä.xlsx", "notes.xls", "budget.ods"};
    QHash<QString, QByteArray> before;
    for (const QString& s : sources) before[s] = fileDigest(work_.filePath(s));
    const QString out = QStringLiteral("out%1").arg(jobs);
    QVERIFY(QDir(work_.path()).mkdir(out));

    QProcess* p = start(
        QStringList{"--jobs", QString::number(jobs), "--json", "--output-folder", out} + sources);
    finish(p, 1);  // the notes are no workbook
    // Not a terminal: no progress line. The sheet left as it is is named in its file's object.
    QCOMPARE(p->readAllStandardError(), QByteArray());
    const QList<QJsonObject> lines = jsonLines(p->readAllStandardOutput());
    QCOMPARE(lines.size(), 4);

    // What each sheet loses is known from the workbooks: the formatted rows below row 3 and
    // the columns C to AD.
    auto sheet = [](int number, const QString& name, int rows, int columns,
                    const QJsonValue& left = QJsonValue()) {
        return QJsonObject{{"sheet", number},
                           {"name", name},
                           {"rows_cut", rows},
                           {"columns_cut", columns},
                           {"left_uncut", left}};
    };
    const QJsonArray cuts[] = {
        QJsonArray{sheet(1, "Sheet1", kRowsCutXl, 28), sheet(2, "Sheet2", 0, 0)},
        QJsonArray{},
        QJsonArray{sheet(1, "Sheet1", kRowsCutOds, 28),
                   sheet(2, "Payroll", 0, 0, QStringLiteral("The sheet is protected."))},
    };
    // The engine that opened each file; none opened the notes.
    const QJsonValue engines[] = {QStringLiteral("Quillmarsh OOXML engine"), QJsonValue::Null,
                                  QStringLiteral("Quillmarsh OpenDocument engine")};
    for (int i = 0; i < sources.size(); ++i) {
        const QJsonObject& line = lines[i];
        QCOMPARE(line.value("type").toString(), QStringLiteral("file"));
        QCOMPARE(line.value("source").toString(), sources[i]);
        QCOMPARE(line.value("engine"), engines[i]);
        QVERIFY(line.value("seconds").toDouble() > 0);
        const qint64 sizeBefore = QFileInfo(work_.filePath(sources[i])).size();
        QCOMPARE(line.value("bytes_before").toInteger(-2), sizeBefore);
        QCOMPARE(line.value("sheets").toArray(), cuts[i]);
        if (sources[i] == QStringLiteral("notes.xls")) {
            QVERIFY(!line.value("error").toString().isEmpty());
            QVERIFY(line.value("output").isNull());
            QVERIFY(line.value("bytes_after").isNull());
            continue;
        }
        QVERIFY(line.value("error").isNull());
        const QString saved = line.value("output").toString();
        QCOMPARE(QFileInfo(saved).absolutePath(), work_.filePath(out));
        QCOMPARE(QFileInfo(saved).size(), line.value("bytes_after").toInteger(-2));
        QVERIFY(line.value("bytes_after").toInteger() < sizeBefore);
        QCOMPARE(line.value("bytes_saved").toInteger(),
                 sizeBefore - line.value("bytes_after").toInteger());
    }
    const QJsonObject& summary = lines[3];
    QCOMPARE(summary.value("type").toString(), QStringLiteral("summary"));
    QCOMPARE(summary.value("files").toInt(), 3);
    QCOMPARE(summary.value("reduced").toInt(), 2);
    QCOMPARE(summary.value("failed").toInt(), 1);
    QCOMPARE(summary.value("not_started").toInt(), 0);
    QCOMPARE(summary.value("interrupted").toBool(true), false);

    QCOMPARE(entriesOf(work_.filePath(out)),
             (QStringList{"Quarterly ä-reduced.xlsx", "budget-reduced.ods"}));
    for (const QString& s : sources) QCOMPARE(fileDigest(work_.filePath(s)), before[s]);
    QCOMPARE(entriesOf(temp_.path()), QStringList());
}

void TestCommandLineBatch::checkOfAFolderTreeWritesNothing() {
    QTemporaryDir empty;  // the output folder, and the current one
    const QByteArray before = fileDigest(tree_->root() + QStringLiteral("a.xls"));
    QProcess* p = start({"--check", "--recursive", "--output-folder", empty.path(),
                         tree_->root() + QStringLiteral("sub"), tree_->root().chopped(1)});
    p->setWorkingDirectory(empty.path());
    finish(p, 0);
    const QString root = tree_->root();
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The folder's own files first, then those below; no lock file, no plain hidden file, no
    // other extension.
    QCOMPARE(lines.size(), 4);
    const QStringList files = {root + "sub/b.ods", root + "a.xls", root + "sub/b.ods"};
    const int rowsCut[] = {kRowsCutOds, kRowsCutXl, kRowsCutOds};
    for (int i = 0; i < files.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], files[i]);
        QVERIFY2(fields[3].startsWith(QStringLiteral("would save ")), qPrintable(lines[i]));
        QVERIFY2(fields[3].endsWith(
                     QStringLiteral("(sheet \"Sheet1\": %1 rows, 28 columns)").arg(rowsCut[i])),
                 qPrintable(lines[i]));
    }
    QCOMPARE(lines[3], QStringLiteral("3 checked, 0 failed"));
    QCOMPARE(entriesOf(empty.path()), QStringList());
    QCOMPARE(entriesOf(temp_.path()), QStringList());
    QCOMPARE(fileDigest(root + QStringLiteral("a.xls")), before);
}

void TestCommandLineBatch::progressLineOnlyOnATerminal() {
    // script(1) gives the program a terminal; a file that is not there fails before any office
    // starts.
    QProcess script;
    script.setWorkingDirectory(work_.path());
    script.start(
        QStringLiteral("script"),
        {"-qec", QStringLiteral("%1 missing.xls 2>&1 >/dev/null").arg(QUILLMARSH_REDUCE_BINARY),
         "/dev/null"});
    QVERIFY(script.waitForFinished(60000));
    const QByteArray terminal = script.readAllStandardOutput();
    QVERIFY2(terminal.contains("\r\033[Kfile 1 of 1: missing.xls\r\033[K"), terminal.constData());

    QProcess* p = start({"missing.xls"});
    finish(p, 1);
    QCOMPARE(p->readAllStandardError(), QByteArray());
}

void TestCommandLineBatch::interruptEndsEveryWorkerAndOffice() {
    QVERIFY(QDir(work_.path()).mkpath(QStringLiteral("interrupted")));
    // Office engines, so that each worker has an office to end.
    QProcess* p = start({"--jobs", "2", "--engine", "office", "--output-folder", "interrupted",
                         "Quarterly ä.xlsx", "budget.ods", "Quarterly ä.xlsx"});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    // Both workers have their office.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<qint64> workers = childrenOf(pid);
            int withOffice = 0;
            for (qint64 worker : workers) {
                withOffice += officeProcessesOf(worker).isEmpty() ? 0 : 1;
            }
            return withOffice == 2;
        }(),
        120000);
    const QList<qint64> workers = childrenOf(pid);
    // To the program alone, as a service manager would send it: it ends its workers itself.
    ::kill(pid_t(pid), SIGINT);
    finish(p, 128 + SIGINT);
    for (qint64 worker : workers) {
        QVERIFY(officeProcessesOf(worker).isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(worker)) ||
                childrenOf(pid).isEmpty());
    }
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), QStringLiteral("interrupted: 0 reduced, 0 failed, 3 not started"));
    QCOMPARE(entriesOf(temp_.path()), QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLineBatch)
#include "tst_commandlinebatch.moc"
