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
#include "reduce/engines/ooxml/PackageBuilder.h"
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

// The workers of the run pid once both have started: processes of ours that run as workers.
QList<qint64> workersOf(qint64 pid) {
    QList<qint64> workers;
    for (qint64 child : childrenOf(pid)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--queue-worker")) {
            workers << child;
        }
    }
    return workers;
}

// True while pid runs (a zombie has ended).
bool isRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    return !line.mid(line.lastIndexOf(')') + 2).startsWith('Z');
}

// An xlsx whose one sheet holds rows values and then formatted empty rows to cut: enough work
// for the in-process engine that a file is still in hand when a test stops or signals its
// worker.
void makeLongWorkbook(const QString& path, int rows) {
    QByteArray data;
    for (int r = 1; r <= rows; ++r) {
        data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\"><v>" + QByteArray::number(r) + "</v></c></row>";
    }
    for (int r = rows + 1; r <= rows + 2000; ++r) {
        data += "<row r=\"" + QByteArray::number(r) + "\" ht=\"30\" customHeight=\"1\"/>";
    }
    PackageBuilder book;
    book.sheets.append(
        {QStringLiteral("Data"), worksheetXml("<sheetData>" + data + "</sheetData>"), {}});
    writeZip(path, book.entries());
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
    void interruptEndsEveryWorkerAndOffice_data();
    void interruptEndsEveryWorkerAndOffice();
    void aWorkerEndedBySignalFailsItsFile_data();
    void aWorkerEndedBySignalFailsItsFile();
    void aStoppedWorkerIsEndedAndItsFileTimesOut();
    void aSignalToTheRunLeavesWhatItReports_data();
    void aSignalToTheRunLeavesWhatItReports();
    void workersOfAKilledRunWriteNothingMore();
    void aFolderScanNamesWhatItCannotRead();
    void cleanup();

  private:
    // bound: QUILLMARSH_CALL_BOUND for the run, 0 for none.
    QProcess* start(const QStringList& arguments, int bound = 0);
    void finish(QProcess* process, int status);
    // A fresh output folder inside the work folder.
    QString newOutputFolder();

    QTemporaryDir work_;
    QTemporaryDir temp_;  // TMPDIR and TEMP of the tool: must be empty after every run
    std::unique_ptr<FolderTree> tree_;
    std::unique_ptr<QProcess> process_;
    QStringList longBooks_;  // files that take the in-process engine a while
    QList<qint64> touched_;  // workers a test stopped: none may outlive it
    int outputFolders_ = 0;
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

    QVERIFY(QDir(work_.path()).mkdir(QStringLiteral("long")));
    for (int i = 1; i <= 4; ++i) {
        longBooks_ << work_.filePath(QStringLiteral("long/L%1.xlsx").arg(i));
        makeLongWorkbook(longBooks_.last(), 100000);
    }
}

void TestCommandLineBatch::cleanup() {
    // A test that failed half-way leaves no process behind, stopped or not.
    if (process_ && process_->state() != QProcess::NotRunning) {
        for (qint64 child : childrenOf(process_->processId())) {
            ::kill(pid_t(child), SIGKILL);
        }
        process_->kill();
        process_->waitForFinished(10000);
    }
    for (qint64 worker : std::as_const(touched_)) {
        if (isRunning(worker)) {
            ::kill(pid_t(worker), SIGKILL);
        }
    }
    touched_.clear();
}

QString TestCommandLineBatch::newOutputFolder() {
    const QString folder = work_.filePath(QStringLiteral("results%1").arg(++outputFolders_));
    QDir().mkpath(folder);
    return folder;
}

QProcess* TestCommandLineBatch::start(const QStringList& arguments, int bound) {
    process_ = std::make_unique<QProcess>();
    process_->setWorkingDirectory(work_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp_.path());
    env.insert(QStringLiteral("TEMP"), temp_.path());
    if (bound > 0) {
        env.insert(QStringLiteral("QUILLMARSH_CALL_BOUND"), QString::number(bound));
    }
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

void TestCommandLineBatch::interruptEndsEveryWorkerAndOffice_data() {
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT, two jobs") << 2 << int(SIGINT);
    QTest::newRow("SIGTERM, one process") << 1 << int(SIGTERM);  // what timeout(1) sends
}

void TestCommandLineBatch::interruptEndsEveryWorkerAndOffice() {
    QFETCH(int, jobs);
    QFETCH(int, signal);
    const QString out = newOutputFolder();
    const QSet<QString> socketsBefore = singleInstanceSockets();
    // Office engines, so that each worker has an office to end.
    QProcess* p = start({"--jobs", QString::number(jobs), "--engine", "office", "--output-folder",
                         out, "Quarterly ä.xlsx", "budget.ods", "Quarterly ä.xlsx"});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    // Each worker (or the one process) has its office.
    const auto runners = [&] { return jobs > 1 ? childrenOf(pid) : QList<qint64>{pid}; };
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<qint64> workers = runners();
            int withOffice = 0;
            for (qint64 worker : workers) {
                withOffice += officeProcessesOf(worker).isEmpty() ? 0 : 1;
            }
            return withOffice == jobs;
        }(),
        120000);
    const QList<qint64> workers = runners();
    // To the program alone, as a service manager would send it: it ends its workers itself.
    ::kill(pid_t(pid), signal);
    finish(p, 128 + signal);
    for (qint64 worker : workers) {
        QVERIFY(officeProcessesOf(worker).isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(worker)) ||
                childrenOf(pid).isEmpty());
    }
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), QStringLiteral("interrupted: 0 reduced, 0 failed, 3 not started"));
    QCOMPARE(entriesOf(out), QStringList());
    QCOMPARE(entriesOf(temp_.path()), QStringList());
    // The offices' single-instance sockets live in /tmp whatever TMPDIR says; a killed office
    // cannot remove its own.
    QCOMPARE(singleInstanceSockets() - socketsBefore, QSet<QString>());
}

void TestCommandLineBatch::aWorkerEndedBySignalFailsItsFile_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("error");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "the worker was ended by signal 15";
    QTest::newRow("SIGINT") << int(SIGINT) << "the worker was ended by signal 2";
    QTest::newRow("SIGKILL") << int(SIGKILL) << "the worker was ended by signal 9";
}

void TestCommandLineBatch::aWorkerEndedBySignalFailsItsFile() {
    QFETCH(int, signal);
    QFETCH(QString, error);
    const QString out = newOutputFolder();
    QProcess* p = start(QStringList{"--jobs", "2", "--json", "--output-folder", out} + longBooks_);
    QVERIFY(p->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(workersOf(p->processId()).size(), 2, 60000);
    const QList<qint64> workers = workersOf(p->processId());
    touched_ = workers;
    // Both are held still while each has a file in hand; one is then ended, the other goes on
    // with the rest.
    for (qint64 worker : workers) ::kill(pid_t(worker), SIGSTOP);
    ::kill(pid_t(workers[0]), signal);
    for (qint64 worker : workers) ::kill(pid_t(worker), SIGCONT);
    finish(p, 1);
    const QList<QJsonObject> lines = jsonLines(p->readAllStandardOutput());
    QCOMPARE(lines.size(), 5);
    QStringList errors;
    QStringList outputs;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lines[i].value("source").toString(), longBooks_[i]);
        if (lines[i].value("error").isNull()) {
            outputs << QFileInfo(lines[i].value("output").toString()).fileName();
        } else {
            errors << lines[i].value("error").toString();
            QVERIFY(lines[i].value("output").isNull());
        }
    }
    QCOMPARE(errors, QStringList{error});
    QCOMPARE(lines[4].value("reduced").toInt(), 3);
    QCOMPARE(lines[4].value("failed").toInt(), 1);
    QCOMPARE(entriesOf(out), outputs);
    QCOMPARE(entriesOf(temp_.path()), QStringList());
}

void TestCommandLineBatch::aStoppedWorkerIsEndedAndItsFileTimesOut() {
    const QString out = newOutputFolder();
    QProcess* p = start(QStringList{"--jobs", "2", "--output-folder", out} + longBooks_, 2);
    QVERIFY(p->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(workersOf(p->processId()).size(), 2, 60000);
    const qint64 stopped = workersOf(p->processId()).first();
    touched_ = {stopped};
    ::kill(pid_t(stopped), SIGSTOP);
    finish(p, 1);
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    const QStringList failed = lines.filter(QStringLiteral("\terror: "));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0].endsWith(QStringLiteral("\terror: timed out: the worker gave no sign of "
                                               "life for 2 seconds and was ended")),
             qPrintable(failed[0]));
    QCOMPARE(lines[4], QStringLiteral("3 reduced, 1 failed"));
    QVERIFY(!isRunning(stopped));
    QCOMPARE(entriesOf(out).size(), 3);
    QCOMPARE(entriesOf(temp_.path()), QStringList());
}

void TestCommandLineBatch::aSignalToTheRunLeavesWhatItReports_data() {
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT, two jobs") << 2 << int(SIGINT);
    QTest::newRow("SIGTERM, two jobs") << 2 << int(SIGTERM);
    QTest::newRow("SIGTERM, one process") << 1 << int(SIGTERM);
}

void TestCommandLineBatch::aSignalToTheRunLeavesWhatItReports() {
    QFETCH(int, jobs);
    QFETCH(int, signal);
    const QString out = newOutputFolder();
    QProcess* p =
        start(QStringList{"--jobs", QString::number(jobs), "--output-folder", out} + longBooks_);
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    // Work is in hand: the workers run, or the one process has its working copy.
    if (jobs > 1) {
        QTRY_COMPARE_WITH_TIMEOUT(workersOf(pid).size(), 2, 60000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!entriesOf(temp_.path()).filter("tovrel").isEmpty(), 60000);
    }
    const QList<qint64> workers = workersOf(pid);
    ::kill(pid_t(pid), signal);
    finish(p, 128 + signal);
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Whatever was done when the signal came: each line's result is on disk, and nothing else.
    const QRegularExpression summary(
        QStringLiteral("^interrupted: (\\d) reduced, 0 failed, (\\d) not started$"));
    const QRegularExpressionMatch counts = summary.match(lines.last());
    QVERIFY2(counts.hasMatch(), qPrintable(lines.last()));
    const int reduced = counts.captured(1).toInt();
    QCOMPARE(reduced + counts.captured(2).toInt(), 4);
    QCOMPARE(lines.size(), reduced + 1);
    QStringList written;
    for (const QString& line : lines.mid(0, reduced)) {
        written << QFileInfo(line.section(u'\t', 3)).fileName();
    }
    written.sort();
    QCOMPARE(entriesOf(out), written);
    QCOMPARE(entriesOf(temp_.path()), QStringList());
    for (qint64 worker : workers) QVERIFY(!isRunning(worker));
}

void TestCommandLineBatch::workersOfAKilledRunWriteNothingMore() {
    const QString out = newOutputFolder();
    QProcess* p = start(QStringList{"--jobs", "2", "--output-folder", out} + longBooks_);
    QVERIFY(p->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(workersOf(p->processId()).size(), 2, 60000);
    const QList<qint64> workers = workersOf(p->processId());
    touched_ = workers;
    for (qint64 worker : workers) ::kill(pid_t(worker), SIGSTOP);
    const QStringList before = entriesOf(out);
    ::kill(pid_t(p->processId()), SIGKILL);
    QVERIFY(p->waitForFinished(10000));
    // Woken without their run, they end on their own and write no result.
    for (qint64 worker : workers) ::kill(pid_t(worker), SIGCONT);
    for (qint64 worker : workers) QTRY_VERIFY_WITH_TIMEOUT(!isRunning(worker), 10000);
    QCOMPARE(entriesOf(out), before);
    QCOMPARE(entriesOf(temp_.path()), QStringList());
}

void TestCommandLineBatch::aFolderScanNamesWhatItCannotRead() {
    // A link that leads nowhere is named and fails; a name that is not UTF-8 is read as any.
    FolderTree tree;
    const QByteArray source = QFile::encodeName(work_.filePath(QStringLiteral("Quarterly ä.xlsx")));
    tree.folder("sub");
    QCOMPARE(::link(source.constData(), (tree.nativeRoot() + "caf\xe9.xlsx").constData()), 0);
    QCOMPARE(::link(source.constData(), (tree.nativeRoot() + "sub/ok.xlsx").constData()), 0);
    tree.link("gone.xlsx", "nowhere.xlsx");
    QProcess* p = start({"--check", "--recursive", "--jobs", "2", tree.root()});
    finish(p, 1);
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const QString root = tree.root();
    QCOMPARE(lines[0].section(u'\t', 0, 0), root + QStringLiteral("caf\\351.xlsx"));
    QVERIFY2(lines[0].section(u'\t', 3).startsWith(QStringLiteral("would save ")),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("%1gone.xlsx\t\t\terror: %1gone.xlsx could not be read: No "
                                      "such file or directory")
                           .arg(root));
    QCOMPARE(lines[2].section(u'\t', 0, 0), root + QStringLiteral("sub/ok.xlsx"));
    QCOMPARE(lines[3], QStringLiteral("2 checked, 1 failed"));
}

QTEST_GUILESS_MAIN(TestCommandLineBatch)
#include "tst_commandlinebatch.moc"
