// The LibreOffice backend against a real office: opening, saving, and every way a workbook or
// the office itself can fail, with nothing left running or lying around afterwards.

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "OfficeProcesses.h"
#include "RecordingProgress.h"
#include "WorkbookMaker.h"
#include "folders/WithoutAccessOverride.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "shell/TerminationSignals.h"
#include "support/FileDigest.h"

using namespace std::chrono_literals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry of a folder, hidden ones too, with its size and time of change.
QStringList folderState(const QString& folder) {
    QStringList state;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo& e : entries) {
        state << QStringLiteral("%1 %2 %3")
                     .arg(e.fileName())
                     .arg(e.size())
                     .arg(e.lastModified().toMSecsSinceEpoch());
    }
    return state;
}

// Looks at the source's folder while the trim runs, that is while the office holds it open.
class WatchingProgress : public RecordingProgress {
  public:
    explicit WatchingProgress(QString folder) : folder_(std::move(folder)) {}
    QList<QStringList> seen;
    void yield() override {
        RecordingProgress::yield();
        seen << folderState(folder_);
    }

  private:
    QString folder_;
};

}  // namespace

class TestOfficeAutomation : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init() { profilesBefore_ = officeProfiles(); }
    void cleanup();

    void opensAndSavesInTheSourceFormat_data();
    void opensAndSavesInTheSourceFormat();
    void templatesOpenAsThemselvesOnlyForLowerCaseXlt_data();
    void templatesOpenAsThemselvesOnlyForLowerCaseXlt();
    void badFilesFailToOpenAtOnce_data();
    void badFilesFailToOpenAtOnce();
    void failedSaveLeavesNoFile();
    void killedOfficeFailsTheNextCall();
    void hungOfficeIsEndedAfterTheBound();
    void hungOfficeIsEndedAtQuitAfterTheTerminateWait();
    void applicationDestroyedWithoutQuitEndsItsOffice();
    void callsAfterQuitFail();
    void endingEverythingAtOnceLeavesNothing();
    void runningUserOfficeIsFound();
    void profilesLeftByACrashAreRemoved();
    void nothingIsWrittenBesideTheSource_data();
    void nothingIsWrittenBesideTheSource();

  private:
    std::unique_ptr<WorkbookMaker> maker_;
    QTemporaryDir dir_;
    QString plainXlsx_;
    QSet<QString> profilesBefore_;
};

void TestOfficeAutomation::initTestCase() {
    maker_ = std::make_unique<WorkbookMaker>();
    SheetSpec sheet;
    sheet.cells = {{1, 1, 42.0}, {2, 1, QStringLiteral("=A1*2")}, {1, 2, QStringLiteral("name")}};
    plainXlsx_ = dir_.filePath(QStringLiteral("plain.xlsx"));
    maker_->make(plainXlsx_, {sheet});
    for (const char* ext : {"xls", "ods", "xlt", "xltx"}) {
        maker_->make(dir_.filePath(QStringLiteral("plain.") + QLatin1String(ext)), {sheet});
    }
    profilesBefore_ = officeProfiles();
}

void TestOfficeAutomation::cleanup() {
    // Every test ends with no office of ours running and no new profile left behind.
    QTRY_VERIFY_WITH_TIMEOUT(ourOfficeProcesses().size() <= 1, 5000);  // the maker's own office
    QCOMPARE(officeProfiles() - profilesBefore_, QSet<QString>());
}

void TestOfficeAutomation::opensAndSavesInTheSourceFormat_data() {
    QTest::addColumn<QString>("extension");
    for (const char* ext : {"xlsx", "xls", "ods"}) {
        QTest::newRow(ext) << QString::fromLatin1(ext);
    }
}

void TestOfficeAutomation::opensAndSavesInTheSourceFormat() {
    QFETCH(QString, extension);
    const QString source = dir_.filePath(QStringLiteral("plain.") + extension);
    const QString target = dir_.filePath(QStringLiteral("saved-copy.") + extension);
    const QByteArray before = fileDigest(source);
    auto engine = makeLibreOfficeEngine();
    {
        auto application = OpenWorkbookInExcel(*engine, source);
        QCOMPARE(application->workbookCount(), 1);
        Workbook& workbook = application->workbook(1);
        QCOMPARE(workbook.worksheetCount(), 1);
        workbook.saveAs(target);
        application->quit();
    }
    QCOMPARE(fileDigest(source), before);
    const auto original = maker_->read(source);
    const auto saved = maker_->read(target);
    QCOMPARE(saved.filter, original.filter);
    QCOMPARE(saved.cells, original.cells);
    QFile::remove(target);
}

void TestOfficeAutomation::templatesOpenAsThemselvesOnlyForLowerCaseXlt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("savedFilter");
    // Report.xlt opens the template itself; other names open with the path alone, which for a
    // template makes a new workbook from it, saved in the template's own format all the same.
    QTest::newRow("Report.xlt") << QStringLiteral("Report.xlt")
                                << QStringLiteral("MS Excel 97 Vorlage/Template");
    QTest::newRow("REPORT.XLT") << QStringLiteral("REPORT.XLT")
                                << QStringLiteral("MS Excel 97 Vorlage/Template");
    QTest::newRow("report.xltx") << QStringLiteral("report.xltx")
                                 << QStringLiteral("Calc MS Excel 2007 XML Template");
}

void TestOfficeAutomation::templatesOpenAsThemselvesOnlyForLowerCaseXlt() {
    QFETCH(QString, name);
    QFETCH(QString, savedFilter);
    const QString source = dir_.filePath(name);
    QFile::copy(dir_.filePath(QStringLiteral("plain.") + QFileInfo(name).suffix().toLower()),
                source);
    const QString target = dir_.filePath(QStringLiteral("copy-") + name);
    auto engine = makeLibreOfficeEngine();
    {
        auto application = OpenWorkbookInExcel(*engine, source);
        application->workbook(1).saveAs(target);
        application->quit();
    }
    const auto saved = maker_->read(target);
    QCOMPARE(saved.filter, savedFilter);
    QCOMPARE(saved.cells[0][0][0], QStringLiteral("42"));
    QFile::remove(source);
    QFile::remove(target);
}

void TestOfficeAutomation::badFilesFailToOpenAtOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: an encrypted workbook made here
    QByteArray zipJunk("PK\x03\x04", 4);
    zipJunk += QByteArray(2000, '\x17');
    QTest::newRow("damaged xlsx") << QStringLiteral("damaged.xlsx") << zipJunk;
    QByteArray oleJunk("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    oleJunk += QByteArray(4096, '\x01');
    QTest::newRow("damaged xls") << QStringLiteral("damaged.xls") << oleJunk;
    QTest::newRow("picture named xlsx")
        << QStringLiteral("picture.xlsx") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("empty file") << QStringLiteral("empty.xlsx") << QByteArray();
    QTest::newRow("encrypted xlsx") << QStringLiteral("secret.xlsx") << QByteArray("encrypt");
    QTest::newRow("encrypted xls") << QStringLiteral("secret.xls") << QByteArray("encrypt");
    QTest::newRow("encrypted ods") << QStringLiteral("secret.ods") << QByteArray("encrypt");
    QTest::newRow("missing file") << QStringLiteral("no-such-file.xlsx") << QByteArray("missing");
}

void TestOfficeAutomation::badFilesFailToOpenAtOnce() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = dir_.filePath(name);
    if (content == "encrypt") {
        SheetSpec sheet;
        sheet.cells = {{1, 1, QStringLiteral("secret")}};
        maker_->make(path, {sheet}, QStringLiteral("pa55word"));
    } else if (content != "missing") {
        writeFile(path, content);
    }
    auto engine = makeLibreOfficeEngine();
    QElapsedTimer timer;
    timer.start();
    try {
        auto application = OpenWorkbookInExcel(*engine, path);
        QFAIL("the open should have failed");
    } catch (const AutomationError& e) {
        QVERIFY2(e.description().contains(path), qPrintable(e.description()));
    }
    // No dialog was waited on: far below the call bound.
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(ourOfficeProcesses().size(), 1);  // only the maker's
    QFile::remove(path);
}

void TestOfficeAutomation::failedSaveLeavesNoFile() {
    auto engine = makeLibreOfficeEngine();
    auto application = OpenWorkbookInExcel(*engine, plainXlsx_);
    const QString target = dir_.filePath(QStringLiteral("no-such-folder/copy.xlsx"));
    QVERIFY_THROWS_EXCEPTION(AutomationError, application->workbook(1).saveAs(target));
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("no-such-folder"))));
    // A target the office cannot write: a file inside a path whose "folder" is a file.
    const QString blocked = dir_.filePath(QStringLiteral("plain.xlsx/copy.xlsx"));
    QVERIFY_THROWS_EXCEPTION(AutomationError, application->workbook(1).saveAs(blocked));
    // The instance still works after a failed save.
    QCOMPARE(application->workbook(1).worksheetCount(), 1);
    application->quit();
}

void TestOfficeAutomation::killedOfficeFailsTheNextCall() {
    auto engine = makeLibreOfficeEngine();
    const QList<pid_t> before = ourOfficeProcesses();
    const QSet<QString> socketsBefore = officeSocketsOf(::getpid());
    const QSet<QString> singleBefore = singleInstanceSockets();
    const QStringList tempBefore = officeTemporaryFiles(QDir::tempPath());
    auto application = OpenWorkbookInExcel(*engine, plainXlsx_);
    const pid_t office = officeStartedSince(before);
    QVERIFY(office > 0);
    QCOMPARE(officeSocketsOf(::getpid()).size(), socketsBefore.size() + 1);
    QVERIFY(!(singleInstanceSockets() - singleBefore).isEmpty());
    // A write to the socket of an office that has just died raises SIGPIPE, which would end
    // this process, not fail the call: talking to an office must have it ignored.
    struct sigaction brokenPipe {};
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &brokenPipe), 0);
    QVERIFY(brokenPipe.sa_handler == SIG_IGN);
    ::kill(office, SIGKILL);
    try {
        application->workbook(1).worksheetCount();
        QFAIL("a call into a killed office should fail");
    } catch (const AutomationError& e) {
        QCOMPARE(e.description(), QStringLiteral("The LibreOffice process ended unexpectedly."));
    }
    // Every later call, such as the save after a trim that skipped its failures, gives the
    // first cause, not merely that the instance is gone.
    try {
        application->workbook(1).saveAs(dir_.filePath(QStringLiteral("after-kill.xlsx")));
        QFAIL("a save into a killed office should fail");
    } catch (const AutomationError& e) {
        QCOMPARE(e.description(), QStringLiteral("The LibreOffice process ended unexpectedly."));
    }
    // The profile, the pipe's socket and the office's temporary files are gone already,
    // before the object is.
    QCOMPARE(officeProfiles() - profilesBefore_, QSet<QString>());
    QCOMPARE(officeSocketsOf(::getpid()), socketsBefore);
    // A killed office cannot remove its single-instance socket itself.
    QCOMPARE(singleInstanceSockets() - singleBefore, QSet<QString>());
    // (Other programs' offices may come and go there meanwhile: only new ones count.)
    QStringList tempAfter = officeTemporaryFiles(QDir::tempPath());
    for (const QString& name : tempBefore) tempAfter.removeAll(name);
    QCOMPARE(tempAfter, QStringList());
}

void TestOfficeAutomation::hungOfficeIsEndedAfterTheBound() {
    LibreOfficeOptions options;
    options.callBound = 3s;
    auto engine = makeLibreOfficeEngine(options);
    const QList<pid_t> before = ourOfficeProcesses();
    auto application = OpenWorkbookInExcel(*engine, plainXlsx_);
    const pid_t office = officeStartedSince(before);
    QVERIFY(office > 0);
    ::kill(office, SIGSTOP);  // answers nothing from now on
    QElapsedTimer timer;
    timer.start();
    try {
        application->workbook(1).worksheet(1)->lastUsedRow();
        QFAIL("a call into a stopped office should fail");
    } catch (const AutomationError& e) {
        QCOMPARE(e.description(),
                 QStringLiteral("LibreOffice did not answer within 3 seconds; its process was "
                                "ended."));
    }
    QVERIFY(timer.elapsed() >= 2900);
    QVERIFY(!ourOfficeProcesses().contains(office));
}

void TestOfficeAutomation::hungOfficeIsEndedAtQuitAfterTheTerminateWait() {
    // A stopped office never answers terminate(): the watchdog ends it after the shutdown's own
    // wait of 10 seconds, however long the call bound.
    auto engine = makeLibreOfficeEngine();
    const QList<pid_t> before = ourOfficeProcesses();
    auto application = engine->createApplication();
    const pid_t office = officeStartedSince(before);
    QVERIFY(office > 0);
    ::kill(office, SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    application->quit();
    // Not before the office had its wait to end by itself.
    QVERIFY2(timer.elapsed() >= 9900, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!ourOfficeProcesses().contains(office));
}

void TestOfficeAutomation::applicationDestroyedWithoutQuitEndsItsOffice() {
    auto engine = makeLibreOfficeEngine();
    const int before = ourOfficeProcesses().size();
    {
        auto application = OpenWorkbookInExcel(*engine, plainXlsx_);
        application->workbook(1).worksheet(1)->clearRows(1, 1);  // unsaved changes
        QCOMPARE(ourOfficeProcesses().size(), before + 1);
    }
    QCOMPARE(ourOfficeProcesses().size(), before);
}

void TestOfficeAutomation::callsAfterQuitFail() {
    auto engine = makeLibreOfficeEngine();
    auto application = OpenWorkbookInExcel(*engine, plainXlsx_);
    Workbook& workbook = application->workbook(1);
    application->quit();
    application->wait();  // a quitting instance still waits
    QVERIFY_THROWS_EXCEPTION(AutomationError, workbook.worksheetCount());
    application->quit();  // twice is harmless
}

void TestOfficeAutomation::endingEverythingAtOnceLeavesNothing() {
    // What the program does when its window closes in the middle of a run.
    auto engine = makeLibreOfficeEngine();
    const int before = ourOfficeProcesses().size();
    const QSet<QString> singleBefore = singleInstanceSockets();
    auto application = OpenWorkbookInExcel(*engine, plainXlsx_);
    QCOMPARE(ourOfficeProcesses().size(), before + 1);
    maker_.reset();  // its office counts too
    // The tests after this one need a maker again, also when a check here fails.
    const auto remake = qScopeGuard([this] {
        maker_ = std::make_unique<WorkbookMaker>();
        profilesBefore_ = officeProfiles();  // the maker's new one
    });
    endRegisteredWorkNow();
    QTRY_COMPARE_WITH_TIMEOUT(ourOfficeProcesses().size(), 0, 5000);
    QCOMPARE(officeProfiles() - profilesBefore_, QSet<QString>());
    QCOMPARE(singleInstanceSockets() - singleBefore, QSet<QString>());
}

void TestOfficeAutomation::runningUserOfficeIsFound() {
    auto engine = makeLibreOfficeEngine();
    QVERIFY(!IsExcelRunning(*engine));  // our own private instances do not count
    QVERIFY_THROWS_EXCEPTION(AutomationError, engine->attachToRunning());

    // A LibreOffice the user started: any office process without our pipe name.
    QTemporaryDir profile;
    QProcess office;
    // Killed below: its temporary files go into its profile's folder, which leaves with it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), profile.path());
    office.setProcessEnvironment(env);
    office.start(
        QStringLiteral("/usr/lib/libreoffice/program/soffice.bin"),
        {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
         QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo")});
    QVERIFY(office.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(IsExcelRunning(*engine), 10000);
    QCOMPARE(engine->attachToRunning()->name(), engine->applicationName());
    office.kill();
    office.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(!IsExcelRunning(*engine), 10000);
}

void TestOfficeAutomation::profilesLeftByACrashAreRemoved() {
    // A program that died left its profile behind; a live program's profile is its own.
    QProcess gone;
    gone.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.2")});
    QVERIFY(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString abandoned =
        QDir::tempPath() + QStringLiteral("/quillmarsh-office-%1-AbCdEf").arg(gonePid);
    const QString alive =
        QDir::tempPath() + QStringLiteral("/quillmarsh-office-%1-GhIjKl").arg(::getppid());
    QVERIFY(QDir().mkpath(abandoned + QStringLiteral("/user")));
    QVERIFY(QDir().mkpath(alive));
    profilesBefore_ = officeProfiles();
    {
        auto engine = makeLibreOfficeEngine();
        auto application = engine->createApplication();
        application->quit();
    }
    QVERIFY(!QFileInfo::exists(abandoned));
    QVERIFY(QFileInfo::exists(alive));
    QDir(alive).removeRecursively();
    profilesBefore_ = officeProfiles();
}

void TestOfficeAutomation::nothingIsWrittenBesideTheSource_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain folder") << QStringLiteral("Sales.xlsx") << QStringLiteral("plain");
    QTest::newRow("another user's lock on it")
        << QStringLiteral("Shared.ods") << QStringLiteral("lock");
    QTest::newRow("folder the program cannot write to")
        << QStringLiteral("Archive.xls") << QStringLiteral("read-only");
    QTest::newRow("250-byte name")
        << QString(245, u'n') + QStringLiteral(".xlsx") << QStringLiteral("plain");
    // The Excel binary formats are loaded from the source itself (so that their links resolve
    // where it lies), which must not take or touch a lock either.
    QTest::newRow("another user's lock on an Excel 97 workbook")
        << QStringLiteral("Shared.xls") << QStringLiteral("lock");
    QTest::newRow("250-byte name of an Excel 97 workbook")
        << QString(246, u'n') + QStringLiteral(".xls") << QStringLiteral("plain");
}

void TestOfficeAutomation::nothingIsWrittenBesideTheSource() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString source = folder.filePath(name);
    SheetSpec sheet;
    sheet.cells = {{1, 1, 7.0}, {2, 1, QStringLiteral("=A1*3")}};
    sheet.filled = {{1, 1, 400, 6}};
    maker_->make(source, {sheet});
    if (kind == QLatin1String("lock")) {
        writeFile(
            folder.filePath(QStringLiteral(".~lock.") + name + u'#'),
            "Ada Lovelace,ada,analytical-engine,13.12.2026 09:15,file:///home/ada/.config;\n");
    }
    if (kind == QLatin1String("read-only")) {
        QVERIFY(
            QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QStringList before = folderState(folder.path());
    const QByteArray digest = fileDigest(source);
    const QString reduced =
        dir_.filePath(QStringLiteral("beside-reduced.") + QFileInfo(name).suffix());
    WatchingProgress progress(folder.path());
    {
        // Neither this program nor its office may override the folder's permissions.
        WithoutAccessOverride asAnyUser;
        auto engine = makeLibreOfficeEngine();
        auto application = OpenWorkbookInExcel(*engine, source);
        ReduceWorkbook(application->workbook(1), progress);
        application->workbook(1).saveAs(reduced);
        application->quit();
    }
    QVERIFY(!progress.seen.isEmpty());
    QCOMPARE(progress.left, QStringList());
    QCOMPARE(progress.maxima, (QList<int>{397, 4}));
    for (const QStringList& during : progress.seen) {
        QCOMPARE(during, before);
    }
    QCOMPARE(folderState(folder.path()), before);
    QCOMPARE(fileDigest(source), digest);
    QCOMPARE(maker_->read(reduced).cells[0][1][0], QStringLiteral("=A1*3"));
    {
        auto engine = makeLibreOfficeEngine();
        auto application = OpenWorkbookInExcel(*engine, reduced);
        QCOMPARE(application->workbook(1).worksheet(1)->lastUsedRow(), 2);
        application->quit();
    }
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(reduced);
}

QTEST_GUILESS_MAIN(TestOfficeAutomation)
#include "tst_officeautomation.moc"
