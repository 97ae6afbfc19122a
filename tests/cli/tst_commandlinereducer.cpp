// quillmarsh-reduce as a user runs it: the real program, real workbooks, a real office.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeAutomation.h"
#include "OfficeProcesses.h"
#include "WorkbookMaker.h"
#include "cli/CommandLineReducer.h"
#include "folders/WithoutAccessOverride.h"
#include "reduce/engines/ooxml/FormatsPackage.h"
#include "reduce/engines/ooxml/PackageBuilder.h"
#include "support/FileDigest.h"

// Drives the built quillmarsh-reduce binary through QProcess against workbooks made once in
// initTestCase. One slot instead calls runCommandLineReducer in-process with a fake engine. QtTest
// runs the private slots in declaration order, and each slot ending in _data feeds rows to the
// slot of the same name without it.
class TestCommandLineReducer : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before any test: every workbook the later slots name by file name is written here
    // into work_.
    void initTestCase();
    // Each row gives the arguments, the expected exit status, what standard output must start with
    // (empty meaning nothing at all), and the exact standard error.
    void usageErrors_data();
    void usageErrors();
    // Mixes three good workbooks with one that no engine opens, and checks per-file lines, the
    // summary, untouched sources and an empty temporary folder.
    void reducesEachFileAndReportsFailures();
    void interruptLeavesNothingBehind();
    void protectedSheetIsNamedOnStandardError_data();
    void protectedSheetIsNamedOnStandardError();
    // Kills the tool with SIGKILL while the office is working, then checks that the next run
    // removes what was left.
    void whatAKilledRunLeftGoesAtTheNextStart();
    // Calls runCommandLineReducer in-process, so the engine factory can count whether any engine
    // was made.
    void unwritableOutputFolderIsRefusedFirst();
    void excel4WorkbookIsSavedAsExcel97();
    void resultNeverReplacesASource();
    void resultNeverReplacesAnotherResultOrFollowsALink();
    void namesOfAnyKind();
    void engineChoice_data();
    void engineChoice();
    void jsonNamesTheEngineThatOpenedEachFile_data();
    void jsonNamesTheEngineThatOpenedEachFile();
    void workersGetTheSameChecksAndNames();
    void aWorkbookThatNeedsAMissingOfficeSaysSo();
    void runningTwiceGivesTheSameFiles();
    void formatsAreCountedUnlessKept();
    void aCopyLargerThanItsSourceSaysSo_data();
    void aFullTemporaryFolder_data();
    void aFullTemporaryFolder();
    void aCopyLargerThanItsSourceSaysSo();

  private:
    // Runs the tool in the work folder with its own temporary folders.
    QProcess* start(const QStringList& arguments);

    // A process for the tool, in folder, with the test's temporary folders.
    void newProcess(const QString& folder);
    // Runs the tool with arguments that are given as bytes (names need not be UTF-8).
    QProcess* startWithBytes(const QList<QByteArray>& arguments);
    // readAllStandardOutput drains the buffer, so call this once, after the process has finished,
    // or later lines are lost to the caller.
    QStringList outputLines();
    // A sheet with a few cells and a large formatted range, so a reduced copy is measurably
    // smaller than its source.
    SheetSpec bloatedSheet(const QString& firstValue) const;

    // Kept for the whole run because later tests make extra workbooks and read results back
    // through it.
    std::unique_ptr<WorkbookMaker> maker_;
    // Holds every source workbook and the out folder; tools started with start() run with this as
    // their working folder, so relative names resolve here.
    QTemporaryDir work_;
    QTemporaryDir temp_;  // TMPDIR and TEMP of the tool: must be empty after every run
    // Replaced by each newProcess call, which destroys the previous QProcess, so only the most
    // recent run can be inspected.
    std::unique_ptr<QProcess> process_;
};

// Declared ahead of initTestCase, which writes its bytes before the definition further down.
QByteArray excel4Worksheet();

void TestCommandLineReducer::initTestCase() {
    // Without both folders nothing below can work, so the whole run stops here.
    QVERIFY(work_.isValid() && temp_.isValid());
    maker_ = std::make_unique<WorkbookMaker>();
    WorkbookMaker& maker = *maker_;
    const SheetSpec bloated = bloatedSheet(QStringLiteral("North"));
    maker.make(work_.filePath(QStringLiteral("Quarterly Report ä.xlsx")), {bloated});
    maker.make(work_.filePath(QStringLiteral("budget.ods")), {bloated});
    maker.make(work_.filePath(QStringLiteral("old.xls")), {bloated});
    // A copy of the bloated sheet renamed Payroll and protected;
    // protectedSheetIsNamedOnStandardError expects that exact name in its message.
    SheetSpec locked = bloated;
    locked.name = QStringLiteral("Payroll");
    locked.protect = true;
    // The same two sheets in OpenDocument and in OOXML, so the protected-sheet rule is seen
    // through both the office and the in-process engine.
    maker.make(work_.filePath(QStringLiteral("locked.ods")), {bloated, locked});
    maker.make(work_.filePath(QStringLiteral("locked.xlsx")), {bloated, locked});
    // An Excel 4 worksheet: no in-process engine reads it, so it is the office's.
    QFile ledger(work_.filePath(QStringLiteral("ledger 1993.xls")));
    QVERIFY(ledger.open(QIODevice::WriteOnly));
    ledger.write(excel4Worksheet());
    ledger.close();
    // Plain text under an .xls name: no engine opens it, which gives
    // reducesEachFileAndReportsFailures its one failure and the JSON test its null engine.
    QFile junk(work_.filePath(QStringLiteral("notes.xls")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("these are my notes, not a workbook\n");
    // Target of the relative "--output-folder out" used by most tests; usageErrors checks that it
    // is still empty.
    QDir(work_.path()).mkdir(QStringLiteral("out"));

    // A workbook in the strict namespaces: the office reads it, the OOXML engine leaves it.
    PackageBuilder strict;
    QByteArray rows;
    // Bloat comparable to bloatedSheet's: 3000 rows with a custom height of 30, values only in
    // rows 1 to 3. For example, r = 2 adds a row holding cell A2 with value 2, while r = 4 adds an
    // empty row.
    for (int r = 1; r <= 3000; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\" ht=\"30\" customHeight=\"1\">" +
                (r <= 3 ? "<c r=\"A" + QByteArray::number(r) + "\"><v>" + QByteArray::number(r) +
                              "</v></c>"
                        : QByteArray()) +
                "</row>";
    }
    strict.sheets.append(
        {QStringLiteral("S"), worksheetXml("<sheetData>" + rows + "</sheetData>"), {}});
    // The package is built with the transitional namespaces and then rewritten byte for byte in
    // every entry, so content and relationship parts alike use the strict URIs.
    QList<PackageEntry> entries = strict.entries();
    for (PackageEntry& e : entries) {
        e.data.replace("http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                       "http://purl.oclc.org/ooxml/spreadsheetml/main");
        e.data.replace("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                       "http://purl.oclc.org/ooxml/officeDocument/relationships");
    }
    // engineChoice expects --engine native to reject this file and the default auto choice to pass
    // it to the office.
    writeZip(work_.filePath(QStringLiteral("strict.xlsx")), entries);
}

SheetSpec TestCommandLineReducer::bloatedSheet(const QString& firstValue) const {
    SheetSpec bloated;
    // Row 1 is a header, B2 holds 120 and B3 a formula referring to it; firstValue in A2 lets two
    // otherwise equal workbooks be told apart after reduction.
    bloated.cells = {{1, 1, QStringLiteral("Region")},
                     {1, 2, QStringLiteral("Sales")},
                     {2, 1, firstValue},
                     {2, 2, 120.0},
                     {3, 2, QStringLiteral("=B2*2")}};
    // The formatting range that reducesEachFileAndReportsFailures describes as reaching row 3000
    // and column 30; the reduced copy loses it and so ends up smaller.
    bloated.filled = {{1, 1, 3000, 30}};
    return bloated;
}

// Both TMPDIR and TEMP point at temp_, so any temporary file, profile or socket the tool or its
// office leaves there shows up in the emptiness checks after a run.
void TestCommandLineReducer::newProcess(const QString& folder) {
    process_ = std::make_unique<QProcess>();
    process_->setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp_.path());
    env.insert(QStringLiteral("TEMP"), temp_.path());
    process_->setProcessEnvironment(env);
}

// Each byte becomes a three-digit octal escape. For example, "a\tb" becomes \141\011\142, and the
// script gains a printf substitution that rebuilds those bytes in the shell. The script is then
// pure ASCII, so fromLatin1 keeps it intact.
QProcess* TestCommandLineReducer::startWithBytes(const QList<QByteArray>& arguments) {
    // QProcess passes arguments as UTF-8; the shell's printf makes each byte from its octal value.
    QByteArray script = "exec \"$0\"";
    for (const QByteArray& argument : arguments) {
        QByteArray octal;
        for (const char c : argument) {
            octal +=
                '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
        }
        script += " \"$(printf '" + octal + "')\"";
    }
    newProcess(work_.path());
    // Under sh -c the argument after the script is $0, so "exec $0" replaces the shell with the
    // tool and the QProcess pid is the tool's own.
    process_->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                                QStringLiteral(QUILLMARSH_REDUCE_BINARY)});
    return process_.get();
}

QStringList TestCommandLineReducer::outputLines() {
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(process_->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QProcess* TestCommandLineReducer::start(const QStringList& arguments) {
    newProcess(work_.path());
    process_->start(QStringLiteral(QUILLMARSH_REDUCE_BINARY), arguments);
    return process_.get();
}

void TestCommandLineReducer::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stdoutStart");
    QTest::addColumn<QString>("stderrText");
    // Appended to every usage error; the missing-folder row omits it because the command line
    // itself was valid.
    const QString tryHelp =
        QStringLiteral("Try 'quillmarsh-reduce --help' for more information.\n");
    QTest::newRow("no files") << QStringList{} << 2 << QString()
                              << "quillmarsh-reduce: no files given\n" + tryHelp;
    QTest::newRow("unknown option") << QStringList{"--fast", "a.xls"} << 2 << QString()
                                    << "quillmarsh-reduce: unknown option --fast\n" + tryHelp;
    QTest::newRow("folder missing its value")
        << QStringList{"a.xls", "--output-folder"} << 2 << QString()
        << "quillmarsh-reduce: --output-folder needs a folder\n" + tryHelp;
    QTest::newRow("-o missing its value") << QStringList{"a.xls", "-o"} << 2 << QString()
                                          << "quillmarsh-reduce: -o needs a folder\n" + tryHelp;
    // Not a usage error: the command line is right, the folder is not there.
    QTest::newRow("folder that does not exist")
        << QStringList{"-o", "nowhere", "old.xls"} << 2 << QString()
        << QStringLiteral("quillmarsh-reduce: the output folder nowhere does not exist\n");
    // Help goes to standard output with status 0; only its first line is compared.
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << QStringLiteral("Usage: quillmarsh-reduce [OPTION...] FILE|FOLDER...\n")
                          << QString();
    // --version answers at once, even with a file after it.
    QTest::newRow("version, files ignored")
        << QStringList{"--version", "old.xls"} << 0
        << QStringLiteral("quillmarsh-reduce " QUILLMARSH_VERSION "\n") << QString();
    QTest::newRow("unknown engine")
        << QStringList{"--engine", "excel", "old.xls"} << 2 << QString()
        << "quillmarsh-reduce: --engine takes native, office or auto, not \"excel\"\n" + tryHelp;
    QTest::newRow("engine missing its value")
        << QStringList{"old.xls", "--engine"} << 2 << QString()
        << "quillmarsh-reduce: --engine needs native, office or auto\n" + tryHelp;
}

// Every row must end with out empty. QtTest runs this before any slot that writes into out, so
// leftovers from earlier runs cannot be present.
void TestCommandLineReducer::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, stdoutStart);
    QFETCH(QString, stderrText);
    QProcess* p = start(arguments);
    // Sixty seconds; none of these rows should reach an engine.
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), status);
    const QString out = QString::fromUtf8(p->readAllStandardOutput());
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()), stderrText);
    // On failure, the message shows what standard output actually held.
    QVERIFY2(stdoutStart.isEmpty() ? out.isEmpty() : out.startsWith(stdoutStart), qPrintable(out));
    // Nothing was reduced.
    QVERIFY(QDir(work_.filePath(QStringLiteral("out"))).isEmpty());
}

void TestCommandLineReducer::reducesEachFileAndReportsFailures() {
    const QStringList sources = {"Quarterly Report ä.xlsx", "notes.xls", "old.xls", "budget.ods"};
    QHash<QString, QByteArray> before;
    // Digests taken before the run, compared afterwards to prove no source was written to.
    for (const QString& s : sources) before[s] = fileDigest(work_.filePath(s));

    QProcess* p = start(QStringList{"--output-folder", "out"} + sources);
    QVERIFY(p->waitForFinished(300000));
    // Status 1 means the run went through but at least one file failed; usage errors use 2.
    QCOMPARE(p->exitCode(), 1);  // one file failed
    const QStringList lines =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // One tab-separated line per source, in argument order, then the summary.
    QCOMPARE(lines.size(), sources.size() + 1);
    QCOMPARE(lines.last(), QStringLiteral("3 reduced, 1 failed"));

    for (int i = 0; i < sources.size(); ++i) {
        // Four tab-separated fields: the source as given, a measurement of it, a field left empty
        // for files that were not reduced, and either the saved path or "error: " with a reason.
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
        // The suffix goes before the last dot. For example, "Quarterly Report ä.xlsx" is saved as
        // out/Quarterly Report ä-reduced.xlsx, printed as an absolute path.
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
    // Hidden is included so that dot files count too; the tool must not leave even a profile
    // folder in its temporary folder.
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestCommandLineReducer::interruptLeavesNothingBehind() {
    // The Excel 4 file can only go through the office, so the run is sure to start an office child
    // that the interrupt must take down.
    QProcess* p = start({QStringLiteral("ledger 1993.xls"), QStringLiteral("budget.ods")});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    // The signal is sent only once an office process belongs to the tool, so the interrupt lands
    // while a file is in hand.
    QTRY_VERIFY_WITH_TIMEOUT(!officeProcessesOf(pid).isEmpty(), 60000);
    ::kill(pid, SIGINT);
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    // The tool catches SIGINT and exits normally with 128 plus the signal number; with SIGINT as
    // 2, as on Linux, that is 130.
    QCOMPARE(p->exitCode(), 128 + SIGINT);
    // What was done and what was not: the file in hand when interrupted is not done.
    QCOMPARE(outputLines(), QStringList{"interrupted: 0 reduced, 0 failed, 2 not started"});
    // After the tool has exited, no office process, temporary file or office socket of that pid
    // may remain.
    QVERIFY(officeProcessesOf(pid).isEmpty());
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(officeSocketsOf(pid), QSet<QString>());
}

void TestCommandLineReducer::protectedSheetIsNamedOnStandardError_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reduced");
    // Through the office, and through the in-process engine: the same rule, the same words.
    QTest::newRow("ods") << "locked.ods"
                         << "locked-reduced.ods";
    QTest::newRow("xlsx") << "locked.xlsx"
                          << "locked-reduced.xlsx";
}

void TestCommandLineReducer::protectedSheetIsNamedOnStandardError() {
    QFETCH(QString, source);
    QFETCH(QString, reduced);
    QProcess* p = start({QStringLiteral("--output-folder"), QStringLiteral("out"), source});
    QVERIFY(p->waitForFinished(120000));
    // A protected sheet is not a failure: the other sheet is reduced and the note goes to standard
    // error, naming the source as it was given.
    QCOMPARE(p->exitCode(), 0);  // the rest of the workbook was reduced
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()),
             QStringLiteral("quillmarsh-reduce: %1: sheet \"Payroll\" was left as it is: "
                            "The sheet is protected.\n")
                 .arg(source));
    QVERIFY(QFile::exists(work_.filePath(QStringLiteral("out/") + reduced)));
}

void TestCommandLineReducer::whatAKilledRunLeftGoesAtTheNextStart() {
    // kill -9 gives the program no chance: its office dies with it, and its working copy,
    // the office's profile and the pipe's socket stay behind until the next start.
    QProcess* p = start({QStringLiteral("ledger 1993.xls")});
    QVERIFY(p->waitForStarted());
    const qint64 pid = p->processId();
    // Waits for the office's socket, not just its process, so the profile and socket really exist
    // when the kill lands.
    QTRY_VERIFY_WITH_TIMEOUT(!officeSocketsOf(pid).isEmpty(), 60000);
    ::kill(pid, SIGKILL);
    QVERIFY(p->waitForFinished(60000));
    // The office is expected to go down with its parent; the poll allows up to ten seconds for
    // that.
    QTRY_VERIFY_WITH_TIMEOUT(officeProcessesOf(pid).isEmpty(), 10000);
    const QStringList left =
        QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Exactly one working copy named like the pattern must be left; its absence would mean the
    // next run has nothing to clear.
    QVERIFY2(left.filter(QRegularExpression("^tovrel[1-9]{8}\\.xls$")).size() == 1,
             qPrintable(left.join(", ")));

    // A run on an unrelated file must also clear what the killed run left, leaving temp_ empty and
    // no socket of the old pid.
    QProcess* next = start(
        {QStringLiteral("--output-folder"), QStringLiteral("out"), QStringLiteral("budget.ods")});
    QVERIFY(next->waitForFinished(120000));
    QCOMPARE(next->exitCode(), 0);
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(officeSocketsOf(pid), QSet<QString>());
}

void TestCommandLineReducer::unwritableOutputFolderIsRefusedFirst() {
    QTemporaryDir folder;
    // The folder is made readable and searchable but not writable by its owner.
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    int enginesMade = 0;
    // Counts calls, so the test can prove the folder was refused before any engine was made.
    auto makeEngine = [&](const EngineSettings&) {
        ++enginesMade;
        return std::make_unique<FakeEngine>();
    };
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    int status = 0;
    {
        // runCommandLineReducer runs only while asAnyUser exists; the braces end its lifetime
        // before the permissions are restored.
        WithoutAccessOverride asAnyUser;
        status = runCommandLineReducer(
            {QStringLiteral("--output-folder"), folder.path(), work_.filePath("old.xls")},
            makeEngine, outStream, errStream);
    }
    // Write permission is given back so QTemporaryDir can remove the folder when it goes out of
    // scope.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(status, 2);
    // QTextStream buffers; without the flush, err could still be empty here.
    errStream.flush();
    QCOMPARE(err, QStringLiteral("quillmarsh-reduce: the output folder %1 cannot be written: "
                                 "Permission denied\n")
                      .arg(folder.path()));
    QCOMPARE(out, QString());
    QCOMPARE(enginesMade, 0);  // nothing was reduced
}

void TestCommandLineReducer::engineChoice_data() {
    QTest::addColumn<QStringList>("arguments");
    // A result starting with "error: " is compared as the fourth field with status 1; otherwise it
    // is a name under out that must exist, with status 0.
    QTest::addColumn<QString>("result");  // the saved name, or the start of the error
    QTest::newRow("native") << QStringList{"--engine", "native", "Quarterly Report ä.xlsx"}
                            << QStringLiteral("Quarterly Report ä-reduced.xlsx");
    QTest::newRow("native takes OpenDocument")
        << QStringList{"--engine", "native", "budget.ods"} << QStringLiteral("budget-reduced.ods");
    // The --engine=VALUE form is accepted as well as two separate arguments.
    QTest::newRow("office") << QStringList{"--engine=office", "Quarterly Report ä.xlsx"}
                            << QStringLiteral("Quarterly Report ä-reduced.xlsx");
    QTest::newRow("auto hands strict namespaces to the office")
        << QStringList{"strict.xlsx"} << QStringLiteral("strict-reduced.xlsx");
    QTest::newRow("native leaves strict namespaces")
        << QStringList{"--engine", "native", "strict.xlsx"}
        << QStringLiteral("error: The package uses the strict Open XML namespaces.");
    QTest::newRow("native takes Excel 97-2003")
        << QStringList{"--engine", "native", "old.xls"} << QStringLiteral("old-reduced.xls");
    // The in-process Excel 97-2003 engine reads compound files only, and the Excel 4 record stream
    // is not one.
    QTest::newRow("native leaves an Excel 4 workbook")
        << QStringList{"--engine", "native", "ledger 1993.xls"}
        << QStringLiteral("error: %1 is not a compound file.")
               .arg(work_.filePath("ledger 1993.xls"));
    // With two workers the first line is still the Excel 4 file's error, which shows that --engine
    // native reached the worker.
    QTest::newRow("workers are given the engine")
        << QStringList{"--jobs", "2", "--engine", "native", "ledger 1993.xls", "budget.ods"}
        << QStringLiteral("error: %1 is not a compound file.")
               .arg(work_.filePath("ledger 1993.xls"));
}

void TestCommandLineReducer::engineChoice() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, result);
    // Cleared for each row, so a result from an earlier row cannot clash with this row's output
    // name.
    QDir(work_.filePath(QStringLiteral("out"))).removeRecursively();
    QDir(work_.path()).mkdir(QStringLiteral("out"));
    QProcess* p = start(QStringList{"--output-folder", "out"} + arguments);
    QVERIFY(p->waitForFinished(120000));
    const QStringList fields =
        QString::fromUtf8(p->readAllStandardOutput()).split(u'\n').first().split(u'\t');
    QCOMPARE(fields.size(), 4);
    if (result.startsWith(QStringLiteral("error: "))) {
        QCOMPARE(p->exitCode(), 1);
        QCOMPARE(fields[3], result);
    } else {
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(fields[3], work_.filePath(QStringLiteral("out/") + result));
        QVERIFY(QFile::exists(fields[3]));
    }
}

void TestCommandLineReducer::jsonNamesTheEngineThatOpenedEachFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("engines");  // each file's "engine", in order; "null" for none
    const QString ooxml = QStringLiteral("Quillmarsh OOXML engine");
    const QString ods = QStringLiteral("Quillmarsh OpenDocument engine");
    const QString xls = QStringLiteral("Quillmarsh Excel 97-2003 engine");
    const QString office = QStringLiteral("LibreOffice");
    QTest::newRow("xlsx, ods and xls cut in-process, Excel 4 through the office")
        << QStringList{"Quarterly Report ä.xlsx", "budget.ods", "old.xls", "ledger 1993.xls"}
        << QStringList{ooxml, ods, xls, office};
    QTest::newRow("xlsx the in-process engine declines")
        << QStringList{"strict.xlsx"} << QStringList{office};
    QTest::newRow("--engine office")
        << QStringList{"--engine", "office", "Quarterly Report ä.xlsx"} << QStringList{office};
    QTest::newRow("a file no engine opens") << QStringList{"notes.xls"} << QStringList{"null"};
    QTest::newRow("workers report it too")
        << QStringList{"--jobs", "2", "old.xls", "Quarterly Report ä.xlsx", "strict.xlsx"}
        << QStringList{xls, ooxml, office};
}

void TestCommandLineReducer::jsonNamesTheEngineThatOpenedEachFile() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, engines);
    // --check is added so the rows report which engine opened each file.
    QProcess* p = start(QStringList{"--json", "--check"} + arguments);
    QVERIFY(p->waitForFinished(240000));
    QStringList found;
    for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // The summary object and the empty piece after the last newline do not have type "file"
        // and are skipped; an empty line parses to an empty object.
        if (object.value(QStringLiteral("type")).toString() == QLatin1String("file")) {
            const QJsonValue engine = object.value(QStringLiteral("engine"));
            // A JSON null is written as the text "null" so it can sit in a QStringList beside the
            // engine names.
            found << (engine.isNull() ? QStringLiteral("null") : engine.toString());
        }
    }
    QCOMPARE(found, engines);
}

// An Excel 4.0 worksheet (a plain record stream): 42 in A1, =A1*2 is not written in this
// format, so a second number, 7.5, in A2.
QByteArray excel4Worksheet() {
    // Each record is a little-endian 16-bit id and length followed by its data. For example, a
    // NUMBER record carries row, column and a third 16-bit field (6 bytes) plus an 8-byte double,
    // 14 bytes of data and 18 in all.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Both streams write little-endian and with 8-byte doubles, so the id, length and field bytes
    // come out in that order and width.
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    auto record = [&](quint16 id, const QByteArray& data) {
        out << id << quint16(data.size());
        out.writeRawData(data.constData(), int(data.size()));
    };
    // A C++17 fold writes each argument in turn, 2 bytes for a quint16 and 8 for a double.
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
    record(0x0203, fields(quint16(0), quint16(0), quint16(0), 42.0));  // NUMBER
    // The same record layout as the one above, for row 1 (A2).
    record(0x0203, fields(quint16(1), quint16(0), quint16(0), 7.5));
    // An end record with empty data is the id followed by a zero length, 4 bytes.
    record(0x000A, QByteArray());  // EOF
    return bytes;
}

void TestCommandLineReducer::excel4WorkbookIsSavedAsExcel97() {
    QProcess* p = start({QStringLiteral("--output-folder"), QStringLiteral("out"),
                         QStringLiteral("ledger 1993.xls")});
    QVERIFY(p->waitForFinished(120000));
    // Status 0: the change of format and the growth are notes on standard error, not failures.
    QCOMPARE(p->exitCode(), 0);
    // The 60-byte worksheet comes back as an Excel 97 workbook of some kilobytes.
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()),
             QStringLiteral("quillmarsh-reduce: ledger 1993.xls: saved in the Excel 97-2003 format "
                            "(.xls), which every Excel since 97 opens: LibreOffice cannot write "
                            "the Excel 4, 5 or 95 format it was in\nquillmarsh-reduce: %1 is "
                            "larger than its source (LibreOffice writes this format less "
                            "compactly)\n")
                 .arg(work_.filePath(QStringLiteral("out/ledger 1993-reduced.xls"))));
    WorkbookMaker maker;
    // cells is indexed by sheet, then row, then column: A1 is [0][0][0] and A2 is [0][1][0].
    const auto saved = maker.read(work_.filePath(QStringLiteral("out/ledger 1993-reduced.xls")));
    QCOMPARE(saved.filter, QStringLiteral("MS Excel 97"));
    QCOMPARE(saved.cells[0][0][0], QStringLiteral("42"));
    QCOMPARE(saved.cells[0][1][0], QStringLiteral("7.5"));
}

void TestCommandLineReducer::resultNeverReplacesASource() {
    // Run in the sources' folder: Book's result would be written over the second source.
    QTemporaryDir folder(work_.filePath(QStringLiteral("sourcesXXXXXX")));
    const QString book = folder.filePath(QStringLiteral("Book.xlsx"));
    const QString second = folder.filePath(QStringLiteral("Book-reduced.xlsx"));
    maker_->make(book, {bloatedSheet(QStringLiteral("North"))});
    maker_->make(second, {bloatedSheet(QStringLiteral("South"))});
    // The second source's digest, to prove it survives although Book.xlsx's result name equals it.
    const QByteArray secondBefore = fileDigest(second);

    newProcess(folder.path());
    process_->start(QStringLiteral(QUILLMARSH_REDUCE_BINARY),
                    {QStringLiteral("Book.xlsx"), QStringLiteral("Book-reduced.xlsx")});
    QVERIFY(process_->waitForFinished(300000));
    QCOMPARE(process_->exitCode(), 1);
    const QStringList lines = outputLines();
    QCOMPARE(lines.size(), 3);
    // section(u'\t', 3) takes everything from the fourth field on, that is, the path or the error.
    QCOMPARE(lines[0].section(u'\t', 3),
             QStringLiteral("error: %1 would replace one of the files to reduce").arg(second));
    // The second source is still reduced under its own derived name.
    QCOMPARE(lines[1].section(u'\t', 3),
             folder.filePath(QStringLiteral("Book-reduced-reduced.xlsx")));
    QCOMPARE(lines[2], QStringLiteral("1 reduced, 1 failed"));
    QCOMPARE(fileDigest(second), secondBefore);
    // The saved copy holds South, so it was made from the second source and not from Book.xlsx.
    QCOMPARE(maker_->read(folder.filePath(QStringLiteral("Book-reduced-reduced.xlsx")), 3)
                 .cells[0][1][0],
             QStringLiteral("South"));
}

void TestCommandLineReducer::resultNeverReplacesAnotherResultOrFollowsALink() {
    // Two sources both named Book.xlsx in a and b, whose results would both be
    // O/Book-reduced.xlsx.
    QTemporaryDir folder(work_.filePath(QStringLiteral("sameNameXXXXXX")));
    QDir root(folder.path());
    QVERIFY(root.mkpath(QStringLiteral("a")) && root.mkpath(QStringLiteral("b")) &&
            root.mkpath(QStringLiteral("O")));
    maker_->make(folder.filePath(QStringLiteral("a/Book.xlsx")),
                 {bloatedSheet(QStringLiteral("North"))});
    maker_->make(folder.filePath(QStringLiteral("b/Book.xlsx")),
                 {bloatedSheet(QStringLiteral("South"))});
    // A link where the result goes, pointing at a file the user can write.
    const QString precious = folder.filePath(QStringLiteral("precious.txt"));
    {
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a workbook, and not to be written");
    }
    const QString result = folder.filePath(QStringLiteral("O/Book-reduced.xlsx"));
    // The symlink sits exactly at the first source's result path; writing through it would
    // overwrite precious.txt.
    QVERIFY(QFile::link(precious, result));

    QProcess* p = start({QStringLiteral("--output-folder"), folder.filePath(QStringLiteral("O")),
                         folder.filePath(QStringLiteral("a/Book.xlsx")),
                         folder.filePath(QStringLiteral("b/Book.xlsx"))});
    QVERIFY(p->waitForFinished(300000));
    QCOMPARE(p->exitCode(), 1);
    const QStringList lines = outputLines();
    QCOMPARE(lines.size(), 3);
    // The first source wins the name; the second gets the error.
    QCOMPARE(lines[0].section(u'\t', 3), result);
    QCOMPARE(lines[1].section(u'\t', 3),
             QStringLiteral("error: %1 would replace the reduced copy of %2")
                 .arg(result, folder.filePath(QStringLiteral("a/Book.xlsx"))));
    QCOMPARE(lines[1].section(u'\t', 2, 2), QString());  // not reduced
    QCOMPARE(lines[2], QStringLiteral("1 reduced, 1 failed"));

    // 37 is the length of the text written above, so precious.txt was not written through the
    // link.
    QCOMPARE(QFile(precious).size(), qint64(37));
    // The link was replaced by a regular file rather than followed.
    QVERIFY(!QFileInfo(result).isSymLink());
    QCOMPARE(maker_->read(result, 3).cells[0][1][0], QStringLiteral("North"));
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestCommandLineReducer::namesOfAnyKind() {
    // A TAB, a newline, a backslash, another control byte, and a name that is not UTF-8.
    QTemporaryDir folder(work_.filePath(QStringLiteral("namesXXXXXX")));
    // encodeName gives the folder's bytes, so the odd names can be appended as raw bytes.
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    // The second name holds a newline, a backslash and a 0x01 byte; the third has byte 0xE9 alone,
    // which is not valid UTF-8.
    const QList<QByteArray> names = {"tab\there.xlsx", "new\nline\\x\x01.xlsx", "caf\xe9.xlsx"};
    const QString made = folder.filePath(QStringLiteral("made.xlsx"));
    maker_->make(made, {bloatedSheet(QStringLiteral("North"))});
    for (const QByteArray& name : names) {
        // Hard links give all three names one workbook without Qt having to create files under
        // names it cannot encode.
        QCOMPARE(::link(QFile::encodeName(made).constData(), (base + name).constData()), 0);
    }
    QList<QByteArray> arguments{"--output-folder", QFile::encodeName(folder.path())};
    for (const QByteArray& name : names) arguments << base + name;

    // Started through the shell so the names reach the tool as their exact bytes.
    QProcess* p = startWithBytes(arguments);
    QVERIFY(p->waitForFinished(300000));
    const QStringList lines = outputLines();
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(lines.size(), 4);  // one line per file, whatever its name holds
    const QString f = folder.path() + u'/';
    // Printed names escape their bytes: a tab as \t, a newline as \n, a backslash as \\, other
    // control bytes and non-UTF-8 bytes as three octal digits (0x01 as \001, 0xE9 as \351). No raw
    // tab or newline can therefore split a line.
    const QStringList shown = {f + QStringLiteral("tab\\there"),
                               f + QStringLiteral("new\\nline\\\\x\\001"),
                               f + QStringLiteral("caf\\351")};
    for (int i = 0; i < 3; ++i) {
        const QStringList fields = lines[i].split(u'\t');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[0], shown[i] + QStringLiteral(".xlsx"));
        QCOMPARE(fields[3], shown[i] + QStringLiteral("-reduced.xlsx"));
        // Saved under the source's own bytes, and smaller than the source.
        struct stat saved {};
        QByteArray savedName = base + names[i];
        // "-reduced" goes in front of the final five bytes, ".xlsx". For example, "caf\xe9.xlsx"
        // gives "caf\xe9-reduced.xlsx".
        savedName.insert(savedName.size() - 5, "-reduced");
        // stat on the raw bytes proves the result was saved under the source's own bytes and not
        // under the escaped form shown.
        QCOMPARE(::stat(savedName.constData(), &saved), 0);
        QVERIFY(saved.st_size > 0 && saved.st_size < QFileInfo(made).size());
        ::unlink(savedName.constData());
        ::unlink((base + names[i]).constData());
    }
    // All four lines checked, so the summary is the fourth.
    QCOMPARE(lines[3], QStringLiteral("3 reduced, 0 failed"));
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestCommandLineReducer::workersGetTheSameChecksAndNames() {
    // Two workbooks whose results share a name, and names that need escaping, each file in a
    // worker of its own: the clash is found before any worker starts, the workers reach files
    // by their own bytes, and every JSON line stays JSON.
    QTemporaryDir folder(work_.filePath(QStringLiteral("workersXXXXXX")));
    QDir root(folder.path());
    QVERIFY(root.mkpath(QStringLiteral("a")) && root.mkpath(QStringLiteral("b")));
    const QString made = folder.filePath(QStringLiteral("a/Book.xlsx"));
    maker_->make(made, {bloatedSheet(QStringLiteral("North"))});
    maker_->make(folder.filePath(QStringLiteral("b/Book.xlsx")),
                 {bloatedSheet(QStringLiteral("South"))});
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    // Hard links of a/Book.xlsx under a non-UTF-8 name and a name with a tab.
    const QList<QByteArray> odd = {"caf\xe9.xlsx", "tab\there.xlsx"};
    for (const QByteArray& name : odd) {
        QCOMPARE(::link(QFile::encodeName(made).constData(), (base + name).constData()), 0);
    }
    QProcess* p =
        startWithBytes({"--jobs", "2", "--json", "--output-folder", base.chopped(1),
                        base + "a/Book.xlsx", base + "b/Book.xlsx", base + odd[0], base + odd[1]});
    QVERIFY(p->waitForFinished(300000));
    QCOMPARE(p->exitCode(), 1);
    QList<QJsonObject> objects;
    for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError error;
        // Every non-empty line must parse: escaped names must not break the JSON.
        objects << QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
    }
    // Four file objects in argument order, then the summary.
    QCOMPARE(objects.size(), 5);
    const QString f = folder.path() + u'/';
    const QString result = f + QStringLiteral("Book-reduced.xlsx");
    QCOMPARE(objects[0][QStringLiteral("output")].toString(), result);
    QCOMPARE(objects[1][QStringLiteral("error")].toString(),
             QStringLiteral("%1 would replace the reduced copy of %2")
                 .arg(result, f + QStringLiteral("a/Book.xlsx")));
    // The refused source has a null output rather than an empty string.
    QVERIFY(objects[1][QStringLiteral("output")].isNull());
    const QStringList shown = {f + QStringLiteral("caf\\351"), f + QStringLiteral("tab\\there")};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject& object = objects[2 + i];
        QCOMPARE(object[QStringLiteral("source")].toString(), shown[i] + QStringLiteral(".xlsx"));
        QCOMPARE(object[QStringLiteral("output")].toString(),
                 shown[i] + QStringLiteral("-reduced.xlsx"));
        QByteArray savedName = base + odd[i];
        savedName.insert(savedName.size() - 5, "-reduced");
        struct stat saved {};
        QCOMPARE(::stat(savedName.constData(), &saved), 0);
        QVERIFY(saved.st_size > 0 && saved.st_size < QFileInfo(made).size());
        // Qt cannot remove names that are not UTF-8.
        ::unlink(savedName.constData());
        ::unlink((base + odd[i]).constData());
    }
    // Three of the four files reduced, the name clash counted as the one failure.
    QCOMPARE(objects[4][QStringLiteral("reduced")].toInt(), 3);
    QCOMPARE(objects[4][QStringLiteral("failed")].toInt(), 1);
    // The first Book's result, not the second's.
    QCOMPARE(maker_->read(result, 3).cells[0][1][0], QStringLiteral("North"));
    QCOMPARE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestCommandLineReducer::aWorkbookThatNeedsAMissingOfficeSaysSo() {
    // On a machine without LibreOffice the in-process engines still do their formats.
    QDir(work_.filePath(QStringLiteral("out"))).removeRecursively();
    QDir(work_.path()).mkdir(QStringLiteral("out"));
    newProcess(work_.path());
    QProcessEnvironment env = process_->processEnvironment();
    // QUILLMARSH_SOFFICE points at a path that cannot exist, so the tool finds no office.
    env.insert(QStringLiteral("QUILLMARSH_SOFFICE"), QStringLiteral("/nonexistent/soffice"));
    process_->setProcessEnvironment(env);
    process_->start(QStringLiteral(QUILLMARSH_REDUCE_BINARY),
                    {QStringLiteral("--output-folder"), QStringLiteral("out"),
                     QStringLiteral("ledger 1993.xls"), QStringLiteral("budget.ods"),
                     QStringLiteral("Quarterly Report ä.xlsx"), QStringLiteral("old.xls")});
    QVERIFY(process_->waitForFinished(120000));
    // One failure makes the status 1, yet the three in-process files are still reduced.
    QCOMPARE(process_->exitCode(), 1);
    // Not skipping empty parts keeps the indices equal to argument order, with the summary at
    // index 4.
    const QStringList lines = QString::fromUtf8(process_->readAllStandardOutput()).split(u'\n');
    QCOMPARE(lines[0].section(u'\t', 3),
             QStringLiteral("error: This workbook needs LibreOffice Calc, which was not found at "
                            "/nonexistent/soffice. Install LibreOffice Calc (the Debian package "
                            "libreoffice-calc) to reduce it."));
    QCOMPARE(lines[1].section(u'\t', 3), work_.filePath(QStringLiteral("out/budget-reduced.ods")));
    QCOMPARE(lines[2].section(u'\t', 3),
             work_.filePath(QStringLiteral("out/Quarterly Report ä-reduced.xlsx")));
    QCOMPARE(lines[3].section(u'\t', 3), work_.filePath(QStringLiteral("out/old-reduced.xls")));
    QCOMPARE(lines[4], QStringLiteral("3 reduced, 1 failed"));
}

void TestCommandLineReducer::runningTwiceGivesTheSameFiles() {
    // A tree with its results folder inside it, and results of the program saved beside a
    // source: the second run reduces the same sources to the same names, and nothing more.
    const QString tree = work_.filePath(QStringLiteral("tree"));
    // Removed first, so a rerun of the test starts from the same tree.
    QDir(tree).removeRecursively();
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/out")));
    // Sources are copied, not linked, so the results inside tree/out do not share data with work_.
    QVERIFY(QFile::copy(work_.filePath(QStringLiteral("budget.ods")), tree + "/budget.ods"));
    QVERIFY(
        QFile::copy(work_.filePath(QStringLiteral("Quarterly Report ä.xlsx")), tree + "/q.xlsx"));
    // A file named like a result, saved beside a source: the summary must not count it as a third
    // source.
    QVERIFY(QFile::copy(work_.filePath(QStringLiteral("Quarterly Report ä.xlsx")),
                        tree + "/q-reduced.xlsx"));
    // The second run finds the first run's results inside the tree; the same two names with no
    // -reduced-reduced show they were neither taken as sources nor avoided by renaming.
    for (int run = 1; run <= 2; ++run) {
        QProcess* p = start({QStringLiteral("--recursive"), QStringLiteral("-o"),
                             QStringLiteral("tree/out"), QStringLiteral("tree")});
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
        const QStringList lines = QString::fromUtf8(p->readAllStandardOutput()).split(u'\n');
        // The lines are the two files and then the summary at index 2.
        QCOMPARE(lines.value(2), QStringLiteral("2 reduced, 0 failed"));
        QCOMPARE(QDir(tree + "/out").entryList(QDir::Files, QDir::Name),
                 (QStringList{"budget-reduced.ods", "q-reduced.xlsx"}));
    }
}

// --check and --json count the cell formats and named styles before and after; --keep-formats
// leaves them uncounted and as they are, in this process and in workers alike.
void TestCommandLineReducer::formatsAreCountedUnlessKept() {
    formats::Spec spec;
    // The default spec; the text check below expects its 300 cell formats.
    formats::package(spec).write(work_.filePath(QStringLiteral("styled.xlsx")));
    // Every combination of in-process versus two workers, and of counting versus --keep-formats.
    for (const QStringList& extra :
         {QStringList{}, QStringList{"--jobs", "2"}, QStringList{"--keep-formats"},
          QStringList{"--keep-formats", "--jobs", "2"}}) {
        const bool kept = extra.contains(QStringLiteral("--keep-formats"));
        QProcess* p = start(QStringList{"--json", "--check"} + extra +
                            QStringList{"styled.xlsx", "budget.ods"});
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(p->exitCode(), 0);
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        // The first two lines are the file objects, in argument order.
        const QJsonObject xlsx = QJsonDocument::fromJson(lines.value(0)).object();
        const QJsonObject ods = QJsonDocument::fromJson(lines.value(1)).object();
        QCOMPARE(xlsx.value("source").toString(), QStringLiteral("styled.xlsx"));
        // Formats are counted for the OOXML file only: the OpenDocument file has null counts in
        // every combination, and formats_left is null throughout.
        QVERIFY(ods.value("formats_before").isNull());
        QVERIFY(ods.value("formats_after").isNull());
        QVERIFY(xlsx.value("formats_left").isNull());
        if (kept) {
            QVERIFY(xlsx.value("formats_before").isNull());
            QVERIFY(xlsx.value("formats_after").isNull());
        } else {
            QCOMPARE(xlsx.value("formats_before").toObject(),
                     (QJsonObject{{"cell_formats", spec.cellFormats},
                                  {"named_styles", spec.namedStyles + formats::kBuiltinStyles}}));
            const QJsonObject after = xlsx.value("formats_after").toObject();
            QVERIFY(after.value("cell_formats").toInt() > 1);
            // At most a third of the formats, plus one, survive; with 300 cell formats that is at
            // most 101.
            QVERIFY(after.value("cell_formats").toInt() <= spec.cellFormats / 3 + 1);
            QVERIFY(after.value("named_styles").toInt() < spec.namedStyles);
        }
    }
    // The text form of --check reports the format counts too, starting from 300.
    QProcess* p = start({"--check", "styled.xlsx"});
    QVERIFY(p->waitForFinished(240000));
    const QString line = QString::fromUtf8(p->readAllStandardOutput()).section(u'\n', 0, 0);
    QVERIFY2(line.contains(QStringLiteral("; cell formats 300 to ")), qPrintable(line));
}

void TestCommandLineReducer::aCopyLargerThanItsSourceSaysSo_data() {
    QTest::addColumn<QStringList>("arguments");
    // With --json each file's "grew" and "grew_because", in order; else what standard error
    // says of copies larger than their sources.
    QTest::addColumn<QStringList>("said");
    // The 60-byte Excel 4 worksheet comes back from the office as an Excel 97 workbook of some
    // kilobytes; the in-process engine's copy of old.xls is smaller than its source.
    const QString office = QStringLiteral("true LibreOffice writes this format less compactly");
    // The office result of the Excel 4 file grows, while old.xls is cut in-process and shrinks.
    const QStringList both = {"ledger 1993.xls", "old.xls"};
    QTest::newRow("json, one process")
        << QStringList{"--json"} + both << QStringList{office, "false null"};
    QTest::newRow("json, two jobs")
        << QStringList{"--json", "--jobs", "2"} + both << QStringList{office, "false null"};
    // Only the file that grew gets a note on standard error, naming the saved path.
    QTest::newRow("text, two jobs")
        << QStringList{"--jobs", "2"} + both
        << QStringList{work_.filePath(QStringLiteral("out/ledger 1993-reduced.xls")) +
                       " is larger than its source (LibreOffice writes this format less "
                       "compactly)"};
    // A check writes nothing, so it words the growth as would be larger and names the source.
    QTest::newRow("text, a check")
        << QStringList{"--check", "ledger 1993.xls"}
        << QStringList{
               "ledger 1993.xls: the reduced copy would be larger than its source "
               "(LibreOffice writes this format less compactly)"};
}

void TestCommandLineReducer::aCopyLargerThanItsSourceSaysSo() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, said);
    QProcess* p = start(QStringList{"--output-folder", "out"} + arguments);
    QVERIFY(p->waitForFinished(240000));
    // A copy larger than its source still counts as reduced: status 0.
    QCOMPARE(p->exitCode(), 0);
    QStringList found;
    if (arguments.contains(QStringLiteral("--json"))) {
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("type")).toString() == QLatin1String("file")) {
                const QJsonValue because = object.value(QStringLiteral("grew_because"));
                found << QStringLiteral("%1 %2").arg(
                    object.value(QStringLiteral("grew")).toBool() ? "true" : "false",
                    because.isNull() ? QStringLiteral("null") : because.toString());
            }
        }
    } else {
        for (const QString& line : QString::fromUtf8(p->readAllStandardError()).split(u'\n')) {
            if (line.contains(QStringLiteral("larger than its source"))) {
                // The program-name prefix is cut off so that the rows can list just the message.
                found << line.mid(QStringLiteral("quillmarsh-reduce: ").size());
            }
        }
    }
    QCOMPARE(found, said);
}

void TestCommandLineReducer::aFullTemporaryFolder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("fails");
    // Both rows that reduce a file must fail, because each needs room in the temporary folder.
    QTest::newRow("in-process engine") << QStringList{"Quarterly Report ä.xlsx"} << true;
    QTest::newRow("through the office") << QStringList{"--engine", "office", "budget.ods"} << true;
    // The OOXML engine measures the copy it would write: nothing goes to the temporary folder.
    QTest::newRow("a check by the in-process engine")
        << QStringList{"--check", "Quarterly Report ä.xlsx"} << false;
}

void TestCommandLineReducer::aFullTemporaryFolder() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, fails);
    // A file system of its own, filled to the last byte, as the temporary folder: mounted in a
    // mount namespace of the program's own, so nothing outside sees it.
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
        QSKIP("unshare is not installed");
    }
    const QString full = work_.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(full));
    newProcess(work_.path());
    QProcessEnvironment env = process_->processEnvironment();
    // TMPDIR and TEMP are replaced with full, where the script mounts the filled file system.
    env.insert(QStringLiteral("TMPDIR"), full);
    env.insert(QStringLiteral("TEMP"), full);
    process_->setProcessEnvironment(env);
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=1m tmpfs \"$TEMP\" || exit 99; "
        "head -c 2000000 /dev/zero > \"$TEMP/filler\" 2>/dev/null; exec \"$0\" \"$@\"");
    // unshare -m gives the shell its own mount namespace, so the tmpfs exists only for it and the
    // tool.
    process_->start(QStringLiteral("unshare"),
                    QStringList{"-m", "sh", "-c", script, QStringLiteral(QUILLMARSH_REDUCE_BINARY),
                                "--output-folder", "out"} +
                        arguments);
    QVERIFY(process_->waitForFinished(240000));
    // Checked before the tool's status, because 99 comes from the script and not from the tool.
    if (process_->exitCode() == 99) {
        QSKIP("no file system can be mounted here");
    }
    QCOMPARE(process_->exitCode(), fails ? 1 : 0);
    const QString line = outputLines().value(0);
    const QString expected =
        fails ? QStringLiteral("error: The temporary folder %1 is full (nothing free): ").arg(full)
              : QStringLiteral("would save ");
    // The fourth field is the error for a full folder, naming the folder, or else the start of the
    // check's answer.
    QVERIFY2(line.section(u'\t', 3).startsWith(expected), qPrintable(line));
}

// The tests need an event loop for QProcess but no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCommandLineReducer)
#include "tst_commandlinereducer.moc"
