// How the program gets hold of the office: the start-up check, the warning about the user's own
// office, and opening each workbook in a new instance.

#include <QTemporaryDir>
#include <QtTest>

#include "FakeAutomation.h"
#include "folders/WithoutAccessOverride.h"
#include "reduce/InstanceControl.h"
#include "support/FakeShellDialogs.h"

class TestInstanceControl : public QObject {
    Q_OBJECT

  private slots:
    void checkPassesSilentlyAndKeepsNoInstance();
    void checkPassesWithoutAnInstalledOffice();
    void checkShowsTheTroubleshootingText();
    void runningOffice_data();
    void runningOffice();
    void warningAnswers_data();
    void warningAnswers();
    void templatesOpenEditable_data();
    void templatesOpenEditable();
    void failedOpenReachesTheCaller();
    void unusableSourcesStartNoOffice_data();
    void unusableSourcesStartNoOffice();
    void whatWorkbooksStartWithReachesTheEngine_data();
    void whatWorkbooksStartWithReachesTheEngine();

  private:
    // A small file at name in the test's folder; returns its path.
    QString file(const QString& name, const QByteArray& content = "PK\x03\x04");

    QTemporaryDir dir_;
};

// Aborts the whole run with qFatal on failure, because QVERIFY only works in a function returning
// void and this one returns the path.
QString TestInstanceControl::file(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A working engine passes without any box and is only asked to create once.
void TestInstanceControl::checkPassesSilentlyAndKeepsNoInstance() {
    FakeEngine engine;
    FakeShellDialogs dialogs;
    QVERIFY(CheckExcelInstalled(engine, dialogs));
    QCOMPARE(dialogs.boxes.size(), 0);
    QCOMPARE(engine.calls, QStringList{"create"});
}

// notInstalled still passes and shows no box, unlike createFails below.
void TestInstanceControl::checkPassesWithoutAnInstalledOffice() {
    // Without LibreOffice at all the program still starts: its own engines read the everyday
    // formats, and a workbook that needs the office says so in its turn.
    FakeEngine engine;
    engine.notInstalled = true;
    FakeShellDialogs dialogs;
    QVERIFY(CheckExcelInstalled(engine, dialogs));
    QCOMPARE(dialogs.boxes.size(), 0);
}

// A create that fails returns false and shows one box with the full troubleshooting text.
void TestInstanceControl::checkShowsTheTroubleshootingText() {
    FakeEngine engine;
    engine.createFails = true;
    FakeShellDialogs dialogs;
    QVERIFY(!CheckExcelInstalled(engine, dialogs));
    QCOMPARE(dialogs.boxes.size(), 1);
    const auto& box = dialogs.boxes.first();
    QCOMPARE(box.text,
             QStringLiteral(
                 "Error 842001. A normal instance of Excel could not be created.\r\n\r\n"
                 "1. Please make sure Excel is installed on this computer.\r\n\r\n"
                 "2. Please open Excel normally and make sure a blank spreadsheet opens "
                 "immediately without any interrupting window (such as an Excel file recovery "
                 "window).\r\n\r\n"
                 "3. Please make sure that when you double-click on a XLS or XLSX file that Excel "
                 "opens normally without any interrupting messages.\r\n\r\n"
                 "4. All versions of Excel are supported by this software except for the rare "
                 "Excel Starter and Student editions."));
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(box.icon, MessageIcon::None);
    QCOMPARE(box.title, QString());  // the application title
}

// Only a running instance whose name is exactly LibreOffice counts; the comparison is
// case-sensitive, so libreoffice does not count.
void TestInstanceControl::runningOffice_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none running") << false << QStringLiteral("LibreOffice") << false;
    QTest::newRow("running") << true << QStringLiteral("LibreOffice") << true;
    QTest::newRow("another name") << true << QStringLiteral("libreoffice") << false;
}

void TestInstanceControl::runningOffice() {
    QFETCH(bool, running);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    FakeEngine engine;
    engine.userRunning = running;
    engine.runningName = name;
    QCOMPARE(IsExcelRunning(engine), expected);
    QVERIFY(!engine.calls.contains(QStringLiteral("create")));  // never starts one to ask
}

// answers is queued for the fake dialogs, so the number of boxes shown must equal its length: none
// when nothing runs, one when something does.
void TestInstanceControl::warningAnswers_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<bool>("stop");
    QTest::newRow("not running: no question") << false << QList<MessageAnswer>{} << false;
    QTest::newRow("running, Yes runs anyway")
        << true << QList<MessageAnswer>{MessageAnswer::Yes} << false;
    // The return value means stop: Yes returns false and the run goes on, No returns true.
    QTest::newRow("running, No stops") << true << QList<MessageAnswer>{MessageAnswer::No} << true;
}

void TestInstanceControl::warningAnswers() {
    QFETCH(bool, running);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(bool, stop);
    FakeEngine engine;
    engine.userRunning = running;
    FakeShellDialogs dialogs;
    for (MessageAnswer a : answers) dialogs.answers.enqueue(a);
    QCOMPARE(WarnIfExcelOpen(engine, dialogs), stop);
    QCOMPARE(dialogs.boxes.size(), answers.size());
    if (!answers.isEmpty()) {
        // Lines are split with a bare \r first and \r\n before the question.
        QCOMPARE(dialogs.boxes.first().text,
                 QStringLiteral("LibreOffice may be open. It is recommended that you close "
                                "LibreOffice first.\rUse File > Exit LibreOffice (Ctrl+Q), or end "
                                "soffice.bin in the system monitor, if necessary.\r\n\r\nWould "
                                "you like to proceed anyway?"));
        QCOMPARE(dialogs.boxes.first().buttons, MessageButtons::YesNo);
        QCOMPARE(dialogs.boxes.first().icon, MessageIcon::None);
    }
}

// Editable follows a case-sensitive check of the name's last three letters: Report.xlt and bookxlt
// are editable, while REPORT.XLT and report.xltx are not.
void TestInstanceControl::templatesOpenEditable_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("editable");
    QTest::newRow("Report.xlt") << QStringLiteral("Report.xlt") << true;
    QTest::newRow("REPORT.XLT") << QStringLiteral("REPORT.XLT") << false;
    QTest::newRow("report.xltx") << QStringLiteral("report.xltx") << false;
    QTest::newRow("book.xls") << QStringLiteral("book.xls") << false;
    QTest::newRow("no extension, ends in xlt") << QStringLiteral("bookxlt") << true;
}

// Each path is first written as a real file, because the source checks run before the office is
// created.
void TestInstanceControl::templatesOpenEditable() {
    QFETCH(QString, path);
    QFETCH(bool, editable);
    path = file(path);
    FakeEngine engine;
    auto application = OpenWorkbookInExcel(engine, path);
    // The fake logs create, then one open with editable printed as 0 or 1.
    QCOMPARE(
        engine.calls,
        (QStringList{"create", QStringLiteral("open %1 editable=%2").arg(path).arg(editable)}));
    QCOMPARE(application->workbookCount(), 1);
}

// A failing open and a failing create both surface as AutomationError to the caller.
void TestInstanceControl::failedOpenReachesTheCaller() {
    const QString path = file(QStringLiteral("a.xls"));
    FakeEngine engine;
    engine.openFails = true;
    QVERIFY_THROWS_EXCEPTION(AutomationError, OpenWorkbookInExcel(engine, path));
    // openFails is reset so that the second check fails only through create.
    engine.openFails = false;
    engine.createFails = true;
    QVERIFY_THROWS_EXCEPTION(AutomationError, OpenWorkbookInExcel(engine, path));
}

// Each row's kind tells unusableSourcesStartNoOffice how to make the file, and description is the
// text expected right after the path.
void TestInstanceControl::unusableSourcesStartNoOffice_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");  // after the path
    QTest::newRow("missing") << "gone.xlsx"
                             << "missing"
                             << " could not be read: No such file or directory";
    QTest::newRow("empty") << "empty.xlsx"
                           << "empty"
                           << " is empty: it holds no workbook.";
    QTest::newRow("folder") << "folder.xlsx"
                            << "folder"
                            << " is a folder, not a workbook.";
    QTest::newRow("unreadable") << "locked.xlsx"
                                << "unreadable"
                                << " could not be read: Permission denied";
    // Made with the helper's default content; the XLSB name alone decides the refusal.
    QTest::newRow("binary workbook")
        << "Figures.XLSB"
        << "plain"
        << " can be read but not written by LibreOffice; save it as .xlsx first.";
    // Five thousand zero bytes under an .xlsx name.
    QTest::newRow("zeros named as a workbook")
        << "zeros.xlsx"
        << "zeros"
        << " is not a workbook: it is neither a zip package, a compound file, an old Excel "
           "workbook nor text.";
    QTest::newRow("an image named as an old workbook")
        << "photo.xls"
        << "image"
        << " is not a workbook: it is neither a zip package, a compound file, an old Excel "
           "workbook nor text.";
}

// Heads that the source check lets through to the engine; they contrast with the zeros and image
// rows, which are refused.
void TestInstanceControl::whatWorkbooksStartWithReachesTheEngine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    const QByteArray zeros(100, '\0');
    QTest::newRow("zip package") << "a.xlsx" << QByteArray("PK\x03\x04\x14", 5) + zeros;
    QTest::newRow("compound file")
        << "b.xlsx" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + zeros;
    QTest::newRow("Excel 4 record") << "c.xls" << QByteArray("\x09\x04\x06", 3) + zeros;
    QTest::newRow("HTML saved as xls") << "d.xls" << QByteArray("<html><table><tr><td>1");
    QTest::newRow("UTF-16 XML") << "e.xls" << QByteArray("\xFF\xFE<\0?\0x\0", 8);
    // A .wk1 name is outside the checked workbook names, so its head is not inspected.
    QTest::newRow("another format is not judged")
        << "f.wk1" << QByteArray("\0\0\x02\0\x06\x04", 6) + zeros;
}

void TestInstanceControl::whatWorkbooksStartWithReachesTheEngine() {
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    const QString path = file(name, head);
    FakeEngine engine;
    // Only the start matters: the check passed and create was the first call the engine saw.
    OpenWorkbookInExcel(engine, path);
    QCOMPARE(engine.calls.first(), QStringLiteral("create"));
}

void TestInstanceControl::unusableSourcesStartNoOffice() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, description);
    // The missing row makes nothing, so path names no file.
    const QString path = dir_.filePath(name);
    if (kind == "empty") {
        file(name, QByteArray());
    } else if (kind == "folder") {
        QVERIFY(QDir(dir_.path()).mkdir(name));
    } else if (kind == "plain") {
        file(name);
    } else if (kind == "zeros") {
        file(name, QByteArray(5000, '\0'));
    } else if (kind == "image") {
        file(name, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    } else if (kind == "unreadable") {
        file(name);
        // Leaves the owner only write permission, so reading fails with Permission denied.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    FakeEngine engine;
    WithoutAccessOverride asAnyUser;
    try {
        OpenWorkbookInExcel(engine, path);
        QFAIL("the open should have failed");
    } catch (const AutomationError& e) {
        // The description begins either with The or with the path itself, and it always holds the
        // path followed by the row's text.
        QVERIFY2(
            e.description().startsWith(QStringLiteral("The ")) || e.description().startsWith(path),
            qPrintable(e.description()));
        QVERIFY2(e.description().contains(path + description), qPrintable(e.description()));
    }
    // No unusable source reaches the engine, so no office is created.
    QCOMPARE(engine.calls, QStringList());
}

QTEST_GUILESS_MAIN(TestInstanceControl)
#include "tst_instancecontrol.moc"
