// quillmarsh-reduce as a user runs it: the real program, real workbooks, a real office.

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeAutomation.h"
#include "OfficeProcesses.h"
#include "WorkbookMaker.h"
#include "folders/WithoutAccessOverride.h"
#include "reduce/CommandLineReducer.h"
#include "support/FileDigest.h"

// Runs the built tool as a child process for every test except
// unwritableOutputFolderIsRefusedFirst, which calls runCommandLineReducer in-process with a
// scripted engine. The workbooks in work_ are made once in initTestCase and shared, so tests that
// need another source write it under a name of its own.
class TestCommandLineReducer : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void reducesEachFileAndReportsFailures();
    void interruptLeavesNothingBehind();
    void protectedSheetIsNamedOnStandardError();
    void whatAKilledRunLeftGoesAtTheNextStart();
    void unwritableOutputFolderIsRefusedFirst();
    void excel4WorkbookIsSavedAsExcel97();

  private:
    // Runs the tool in the work folder with its own temporary folders.
    QProcess* start(const QStringList& arguments);

    QTemporaryDir work_;
    QTemporaryDir temp_;  // TMPDIR and TEMP of the tool: must be empty after every run
    // start replaces this, which destroys the previous QProcess; the pointer start returns is
    // valid only until the next start.
    std::unique_ptr<QProcess> process_;
};

// Every workbook has formatting filled to row 3000 and column 30, so a reduced copy has room to be
// smaller. locked.ods adds a protected second sheet named Payroll. notes.xls is plain text under a
// workbook's name, the one source expected to fail. out is the output folder the tests pass.
void TestCommandLineReducer::initTestCase() {
    QVERIFY(work_.isValid() && temp_.isValid());
    WorkbookMaker maker;
    SheetSpec bloated;
    bloated.cells = {{1, 1, QStringLiteral("Region")},
                     {1, 2, QStringLiteral("Sales")},
                     {2, 1, QStringLiteral("North")},
                     {2, 2, 120.0},
                     {3, 2, QStringLiteral("=B2*2")}};
    bloated.filled = {{1, 1, 3000, 30}};
    maker.make(work_.filePath(QStringLiteral("Quarterly Report ä.xlsx")), {bloated});
    maker.make(work_.filePath(QStringLiteral("budget.ods")), {bloated});
    maker.make(work_.filePath(QStringLiteral("old.xls")), {bloated});
    SheetSpec locked = bloated;
    locked.name = QStringLiteral("Payroll");
    locked.protect = true;
    maker.make(work_.filePath(QStringLiteral("locked.ods")), {bloated, locked});
    QFile junk(work_.filePath(QStringLiteral("notes.xls")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("these are my notes, not a workbook\n");
    QDir(work_.path()).mkdir(QStringLiteral("out"));
}

// Points TMPDIR and TEMP at temp_, so each test can check that the tool left nothing in its
// temporary folder.
QProcess* TestCommandLineReducer::start(const QStringList& arguments) {
    process_ = std::make_unique<QProcess>();
    process_->setWorkingDirectory(work_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp_.path());
    env.insert(QStringLiteral("TEMP"), temp_.path());
    process_->setProcessEnvironment(env);
    process_->start(QStringLiteral(QUILLMARSH_REDUCE_BINARY), arguments);
    return process_.get();
}

// Usage errors end with status 2 and a message on standard error; --help ends with 0 and prints
// the usage on standard output.
void TestCommandLineReducer::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("no files") << QStringList{} << 2 << QStringLiteral("no files given");
    QTest::newRow("unknown option")
        << QStringList{"--fast", "a.xls"} << 2 << QStringLiteral("unknown option --fast");
    QTest::newRow("folder missing its value")
        << QStringList{"a.xls", "--output-folder"} << 2 << QStringLiteral("needs a folder");
    QTest::newRow("folder that does not exist")
        << QStringList{"--output-folder", "nowhere", "old.xls"} << 2
        << QStringLiteral("does not exist");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QString();
}

void TestCommandLineReducer::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, stderrHas);
    QProcess* p = start(arguments);
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), status);
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    const QString err = QString::fromUtf8(p->readAllStandardError());
    if (status == 0) {
        QVERIFY(out.startsWith(QStringLiteral("Usage: quillmarsh-reduce")));
    } else {
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
        // Every usage error also prints the usage, except the missing output folder, which reports
        // only that the folder does not exist.
        QVERIFY2(err.contains(QStringLiteral("Usage: quillmarsh-reduce")) ||
                     stderrHas == QStringLiteral("does not exist"),
                 qPrintable(err));
    }
}

// Four sources, one of which cannot be read, so the exit code is 1. Standard output has one
// tab-separated line of four fields per source, in the given order, then a summary. Each saved
// copy is named with -reduced before the extension, e.g. "budget.ods" becomes
// "out/budget-reduced.ods". No source may change and the temporary folder must end empty.
void TestCommandLineReducer::reducesEachFileAndReportsFailures() {
    const QStringList sources = {"Quarterly Report ä.xlsx", "notes.xls", "old.xls", "budget.ods"};
    QHash<QString, QByteArray> before;
    for (const QString& s : sources) before[s] = fileDigest(work_.filePath(s));

    QProcess* p = start(QStringList{"--output-folder", "out"} + sources);
    QVERIFY(p->waitForFinished(300000));
    QCOMPARE(p->exitCode(), 1);  // one file failed
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), sources.size() + 1);
    QCOMPARE(lines.last(), QStringLiteral("3 reduced, 1 failed"));

    for (int i = 0; i < sources.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], sources[i]);
        QVERIFY2(!fields[1].isEmpty(), qPrintable(lines[i]));  // every source was measured
        if (sources[i] == QStringLiteral("notes.xls")) {
            QVERIFY2(fields[3].startsWith(QStringLiteral("error: ")), qPrintable(lines[i]));
            QVERIFY(!QFile::exists(work_.filePath(QStringLiteral("out/notes-reduced.xls"))));
            continue;
        }
        const QString dot = QStringLiteral(".");
        // The name is split at its last dot: "Quarterly Report ä.xlsx" gives "Quarterly Report ä"
        // and ".xlsx".
        const qsizetype last = sources[i].lastIndexOf(dot);
        const QString saved = work_.filePath(QStringLiteral("out/") + sources[i].left(last) +
                                             QStringLiteral("-reduced") + sources[i].mid(last));
        QCOMPARE(fields[3], saved);
        QVERIFY(QFile::exists(saved));
        // Formatting to row 3000 and column 30 is gone: the copy is smaller.
        QVERIFY2(QFileInfo(saved).size() < QFileInfo(work_.filePath(sources[i])).size(),
                 qPrintable(lines[i]));
    }
    for (const QString& s : sources) QCOMPARE(fileDigest(work_.filePath(s)), before[s]);
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// Waits until the tool has an office process of its own, then sends SIGINT. The tool must exit
// normally with 128 + SIGINT, stop its office, and leave no file in its temporary folder and no
// socket behind.
void TestCommandLineReducer::interruptLeavesNothingBehind() {
    QProcess* p = start({QStringLiteral("old.xls"), QStringLiteral("budget.ods")});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    QTRY_VERIFY_WITH_TIMEOUT(!officeProcessesOf(pid).isEmpty(), 60000);
    ::kill(pid, SIGINT);
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 128 + SIGINT);
    QVERIFY(officeProcessesOf(pid).isEmpty());
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(officeSocketsOf(pid), QSet<QString>());
}

// A protected sheet is left as it is without failing the file: status 0, one exact line on
// standard error naming the sheet, and the reduced copy is written.
void TestCommandLineReducer::protectedSheetIsNamedOnStandardError() {
    QProcess* p = start(
        {QStringLiteral("--output-folder"), QStringLiteral("out"), QStringLiteral("locked.ods")});
    QVERIFY(p->waitForFinished(120000));
    QCOMPARE(p->exitCode(), 0);  // the rest of the workbook was reduced
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()),
             QStringLiteral("quillmarsh-reduce: locked.ods: sheet \"Payroll\" was left as it is: "
                            "The sheet is protected.\n"));
    QVERIFY(QFile::exists(work_.filePath(QStringLiteral("out/locked-reduced.ods"))));
}

void TestCommandLineReducer::whatAKilledRunLeftGoesAtTheNextStart() {
    // kill -9 gives the program no chance: its office dies with it, and its working copy,
    // the office's profile and the pipe's socket stay behind until the next start.
    QProcess* p = start({QStringLiteral("old.xls")});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    // Waiting for the socket rather than the process means the pipe's socket is there when the
    // kill lands, so the next start has something to clear.
    QTRY_VERIFY_WITH_TIMEOUT(!officeSocketsOf(pid).isEmpty(), 60000);
    ::kill(pid, SIGKILL);
    QVERIFY(p->waitForFinished(60000));
    QTRY_VERIFY_WITH_TIMEOUT(officeProcessesOf(pid).isEmpty(), 10000);
    const QStringList left =
        QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Exactly one working copy, named like those the run makes, was left behind by the killed run.
    QVERIFY2(left.filter(QRegularExpression("^tovrel[1-9]{8}\\.xls$")).size() == 1,
             qPrintable(left.join(", ")));

    // A later run on another file must clear what the killed run left: its temporary folder ends
    // empty and the old pid has no sockets left.
    QProcess* next = start(
        {QStringLiteral("--output-folder"), QStringLiteral("out"), QStringLiteral("budget.ods")});
    QVERIFY(next->waitForFinished(120000));
    QCOMPARE(next->exitCode(), 0);
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(officeSocketsOf(pid), QSet<QString>());
}

void TestCommandLineReducer::unwritableOutputFolderIsRefusedFirst() {
    // The folder is readable and enterable but not writable. The tool must refuse it before any
    // reducing: status 2, one line on standard error, nothing on standard output and no call to
    // the engine.
    QTemporaryDir folder;
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    FakeEngine engine;
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    int status = 0;
    {
        WithoutAccessOverride asAnyUser;
        status = runCommandLineReducer(
            {QStringLiteral("--output-folder"), folder.path(), work_.filePath("old.xls")}, engine,
            outStream, errStream);
    }
    // Write permission is restored before the checks, so a failing QCOMPARE, which returns at
    // once, still leaves a folder that the QTemporaryDir can delete.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(status, 2);
    errStream.flush();
    QCOMPARE(err, QStringLiteral("quillmarsh-reduce: the output folder %1 cannot be written: "
                                 "Permission denied\n")
                      .arg(folder.path()));
    QCOMPARE(out, QString());
    QCOMPARE(engine.calls, QStringList());  // nothing was reduced
}

// An Excel 4.0 worksheet (a plain record stream): 42 in A1, =A1*2 is not written in this
// format, so a second number, 7.5, in A2.
QByteArray excel4Worksheet() {
    // Each record is a 16-bit id, a 16-bit length and its data, all little-endian.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    auto record = [&](quint16 id, const QByteArray& data) {
        // The length counts only the data: 14 bytes for a NUMBER record, 0 for the EOF.
        out << id << quint16(data.size());
        out.writeRawData(data.constData(), int(data.size()));
    };
    // Packs the values little-endian in the order given, each at its own width: a quint16 takes 2
    // bytes and a double takes 8.
    auto fields = [](auto... values) {
        QByteArray data;
        QDataStream d(&data, QIODevice::WriteOnly);
        d.setByteOrder(QDataStream::LittleEndian);
        d.setFloatingPointPrecision(QDataStream::DoublePrecision);
        (d << ... << values);
        return data;
    };
    record(0x0409, fields(quint16(0), quint16(0x0010), quint16(0)));  // BOF: worksheet
    record(0x0200, fields(quint16(0), quint16(2), quint16(0), quint16(1), quint16(0)));
    // Row comes before column, so row 0, column 0 is A1, and the next record's row 1, column 0 is
    // A2.
    record(0x0203, fields(quint16(0), quint16(0), quint16(0), 42.0));  // NUMBER
    record(0x0203, fields(quint16(1), quint16(0), quint16(0), 7.5));
    record(0x000A, QByteArray());  // EOF
    return bytes;
}

// Writes the worksheet under a new name in the work folder and reduces it into out. The tool must
// exit with 0 and print one notice that the format was changed. The copy must read back with the
// "MS Excel 97" filter and both numbers in place.
void TestCommandLineReducer::excel4WorkbookIsSavedAsExcel97() {
    QFile old(work_.filePath(QStringLiteral("ledger 1993.xls")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(excel4Worksheet());
    old.close();
    QProcess* p = start({QStringLiteral("--output-folder"), QStringLiteral("out"),
                         QStringLiteral("ledger 1993.xls")});
    QVERIFY(p->waitForFinished(120000));
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()),
             QStringLiteral("quillmarsh-reduce: ledger 1993.xls: saved in the Excel 97-2003 format "
                            "(.xls), which every Excel since 97 opens: LibreOffice cannot write "
                            "the Excel 4, 5 or 95 format it was in\n"));
    WorkbookMaker maker;
    const auto saved = maker.read(work_.filePath(QStringLiteral("out/ledger 1993-reduced.xls")));
    QCOMPARE(saved.filter, QStringLiteral("MS Excel 97"));
    // cells is indexed by sheet, then row, then column, all from 0.
    QCOMPARE(saved.cells[0][0][0], QStringLiteral("42"));
    QCOMPARE(saved.cells[0][1][0], QStringLiteral("7.5"));
}

QTEST_GUILESS_MAIN(TestCommandLineReducer)
#include "tst_commandlinereducer.moc"
