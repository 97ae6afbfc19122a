// The results window: loading, the output folder, saving the reduced copies, going back and
// closing, with every box answered and read through the test dialogs.

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "results/Form2.h"
#include "shell/SettingsStore.h"
#include "support/FakeShellDialogs.h"

namespace {

// Creates or truncates the file and writes the bytes; QFile closes it when f leaves scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as "<missing>", so an absent file fails a comparison visibly
// instead of matching an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The prefix that each error report's location line starts with; the expected step text is
// appended after it.
QString tag() { return QStringLiteral("in Brevora2021/08/31.Form2.PushButton6_Click "); }

// The second line of an error report: the tag and the step.
QString where(const QString& boxText) {
    // Keeps the text between the first CRLF and the next CR, so "Error\r\nat step X\r\nmore" gives
    // "at step X". A one-line box such as "Done." gives an empty string.
    return boxText.section(QStringLiteral("\r\n"), 1).section(u'\r', 0, 0);
}

}  // namespace

// All cases share one root folder with HOME and XDG_CONFIG_HOME inside it, made once. The settings
// file, the dialogs and both counters are reset before each case, and the form is destroyed after
// it.
class TestForm2 : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup() { form_.reset(); }

    void loadShowsTheStoredOrDefaultOutputFolder();
    void firstUseWithoutADesktopFolderSavesIntoHome();
    void windowOfASecondCopyIsOffset();
    void typingStoresEveryText();
    void aLargerCopyIsMarkedOnItsRow();
    void savesEachCopyUnderItsReducedName();
    void missingOutputFolderIsRefusedWithItsOwnMessage();
    void failuresAreReportedAndSavingGoesOn();
    void neverReplacesASourceOrFollowsALink();
    void chooseOutputFolder_data();
    void chooseOutputFolder();
    void backDeletesTheWorkingCopiesAndReturns();
    void closingDeletesTheWorkingCopiesAndEndsTheProgram();
    void hoverRule();

  private:
    Form2& make();

    // Lives for the whole run, so a case that changes anything under home, as the Desktop case
    // does, must undo it itself.
    QTemporaryDir root_;
    FakeShellDialogs dialogs_;
    // Count calls to the back action and to the end action the form is given.
    int mainShown_ = 0;
    int ended_ = 0;
    std::unique_ptr<Form2> form_;
};

void TestForm2::initTestCase() {
    QVERIFY(root_.isValid());
    qputenv("HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath(QStringLiteral("config"))));
    // Desktop is made so the default output folder exists; one case removes it and makes it again.
    QVERIFY(QDir().mkpath(root_.filePath(QStringLiteral("home/Desktop"))));
}

void TestForm2::init() {
    // Removing the settings file starts each case with no stored output folder and no last picked
    // folder.
    QFile::remove(SettingsStore().fileName());
    dialogs_ = FakeShellDialogs();
    mainShown_ = 0;
    ended_ = 0;
}

Form2& TestForm2::make() {
    // The callbacks only count, so a case can tell whether back reached the main window or close
    // ended the program.
    form_ = std::make_unique<Form2>(
        Form2Services{dialogs_, root_.path(), [this] { ++mainShown_; }, [this] { ++ended_; }});
    form_->Form_Load();
    return *form_;
}

void TestForm2::loadShowsTheStoredOrDefaultOutputFolder() {
    Form2& form = make();
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmarsh"));
    const QString desktop = root_.filePath(QStringLiteral("home/Desktop/"));
    QCOMPARE(form.text1()->text(), desktop);
    // Loading wrote the default back: the key exists from now on.
    QVERIFY(SettingsStore().contains(Setting::OutputFolder));
    QCOMPARE(form.listView1()->headerItem()->text(0), QStringLiteral("Preview"));
    QCOMPARE(form.listView1()->headerItem()->text(1), QStringLiteral("Size Before"));
    QCOMPARE(form.listView1()->headerItem()->text(2), QStringLiteral("Size After"));
    // Widths convert twips at 15 per pixel: 5000 / 15 = 333.3 gives 333, and 1300 / 15 = 86.7
    // gives 87.
    QCOMPARE(form.listView1()->columnWidth(0), 333);  // 5000 twips
    QCOMPARE(form.listView1()->columnWidth(1), 87);   // 1300 twips
    QCOMPARE(dialogs_.boxes.size(), 0);

    // An empty stored folder stays empty: the key exists, so no default replaces it.
    SettingsStore().write(Setting::OutputFolder, QString());
    // make() builds a new form, which replaces the one held in form_.
    QCOMPARE(make().text1()->text(), QString());
}

// A fresh home has no desktop folder: the first results window offers the home folder, and
// "Save Results" works there without a question.
void TestForm2::firstUseWithoutADesktopFolderSavesIntoHome() {
    const QString home = root_.filePath(QStringLiteral("home"));
    // rmdir succeeds only on an empty folder, and the guard makes Desktop again so later cases get
    // their default.
    QVERIFY(QDir(home).rmdir(QStringLiteral("Desktop")));
    const auto restore = qScopeGuard([&] { QDir(home).mkdir(QStringLiteral("Desktop")); });
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("tovrel44444444.xlsx"));
    writeFile(copy, "reduced");

    Form2& form = make();
    // Without a Desktop folder, the default is the home folder with a trailing separator.
    QCOMPARE(form.text1()->text(), home + u'/');
    form.appendWorkingCopy(QStringLiteral("/data/Budget.xlsx"), copy);
    form.PushButton6_Click();

    QCOMPARE(dialogs_.boxTexts(), QStringList{"Done."});
    QCOMPARE(readFile(home + QStringLiteral("/Budget-reduced.xlsx")), QByteArray("reduced"));
    QVERIFY(QFile::remove(home + QStringLiteral("/Budget-reduced.xlsx")));
}

// A second copy of the program shows its results one step right of and below the first's.
void TestForm2::windowOfASecondCopyIsOffset() {
    QPoint positions[2];
    for (int slot : {0, 1}) {
        // The fifth service field gives the copy's slot. Each form lives only for its loop pass,
        // so the two windows never exist together.
        Form2 form(Form2Services{dialogs_, root_.path(), [] {}, [] {}, slot});
        form.Form_Load();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        positions[slot] = form.pos();
    }
    QCOMPARE(positions[1] - positions[0], QPoint(32, 32));
}

void TestForm2::typingStoresEveryText() {
    Form2& form = make();
    form.text1()->clear();
    // Each keystroke writes the text through, so after typing /tm the stored value is the whole
    // text, and clearing the box is stored as well.
    QTest::keyClicks(form.text1(), QStringLiteral("/tm"));
    QCOMPARE(SettingsStore().read(Setting::OutputFolder), QStringLiteral("/tm"));
    form.text1()->clear();
    QCOMPARE(SettingsStore().read(Setting::OutputFolder), QString());
}

void TestForm2::aLargerCopyIsMarkedOnItsRow() {
    Form2& form = make();
    for (const char* source : {"/data/a.xls", "/data/b.ods", "/data/c.xlsx"}) {
        form.addRow(QString::fromLatin1(source));
    }
    // markLarger numbers rows from 1: 2 marks the second row and 3 the third, and the first row
    // gets no tooltip and no icon. A reason is added after a colon and ends with a period; with no
    // reason the sentence stops after "source".
    form.markLarger(2, QStringLiteral("LibreOffice writes this format less compactly"));
    form.markLarger(3, QString());
    QTreeWidget* list = form.listView1();
    QCOMPARE(list->topLevelItem(0)->toolTip(2), QString());
    QVERIFY(list->topLevelItem(0)->icon(2).isNull());
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(list->topLevelItem(1)->toolTip(column),
                 QStringLiteral("The copy is larger than its source: LibreOffice writes this "
                                "format less compactly."));
    }
    // The marked row gets an icon in column 2.
    QVERIFY(!list->topLevelItem(1)->icon(2).isNull());
    QCOMPARE(list->topLevelItem(2)->toolTip(0),
             QStringLiteral("The copy is larger than its source."));
    QCOMPARE(dialogs_.boxes.size(), 0);
}

void TestForm2::savesEachCopyUnderItsReducedName() {
    QTemporaryDir work;
    const QString out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // This old copy is overwritten without a question.
    writeFile(out + QStringLiteral("/Budget-reduced.xls"), "old copy");
    const QStringList sources = {QStringLiteral("/data/Budget.xls"),
                                 QStringLiteral("/data/q1.final.xlsx"),
                                 QStringLiteral("/other/Budget.xls")};
    Form2& form = make();
    for (int k = 0; k < 3; ++k) {
        // The working copies end in .x, so each saved name's extension must come from its source,
        // not its copy.
        const QString copy = work.filePath(QStringLiteral("tovrel1111111%1.x").arg(k + 1));
        writeFile(copy, QByteArray("copy ") + QByteArray::number(k));
        form.appendWorkingCopy(sources[k], copy);
    }
    form.text1()->setText(out);  // typed by hand, without a trailing "/"
    form.PushButton6_Click();

    QCOMPARE(dialogs_.boxTexts(), QStringList{"Done."});
    // Only the last dot splits the name, so q1.final.xlsx becomes q1.final-reduced.xlsx.
    QCOMPARE(readFile(out + QStringLiteral("/q1.final-reduced.xlsx")), QByteArray("copy 1"));
    // Same name from two folders: the later row wins, without a question.
    QCOMPARE(readFile(out + QStringLiteral("/Budget-reduced.xls")), QByteArray("copy 2"));
    // The working copies stay for another save.
    QCOMPARE(form.mColFiles.size(), 3);
    for (const QString& copy : form.mColFiles) QVERIFY(QFile::exists(copy));
}

void TestForm2::missingOutputFolderIsRefusedWithItsOwnMessage() {
    Form2& form = make();
    form.appendWorkingCopy(QStringLiteral("/data/Budget.xls"),
                           root_.filePath(QStringLiteral("tovrel12345678.xls")));
    form.text1()->setText(root_.filePath(QStringLiteral("no such folder/")));
    form.PushButton6_Click();
    // Only one box appears even though the working copy is missing too, so a missing folder stops
    // the save before any row is tried.
    QCOMPARE(dialogs_.boxes.size(), 1);
    QCOMPARE(dialogs_.boxes[0].text,
             QStringLiteral("Folder does not exist. Please select another folder."));
    QCOMPARE(dialogs_.boxes[0].buttons, MessageButtons::Ok);
    QCOMPARE(dialogs_.boxes[0].icon, MessageIcon::None);
    QCOMPARE(dialogs_.boxes[0].title, QString());
}

void TestForm2::failuresAreReportedAndSavingGoesOn() {
    QTemporaryDir work;
    Form2& form = make();
    const QString good = work.filePath(QStringLiteral("tovrel33333333.ods"));
    // README has no extension and so no saved name, and failed.xls points at a working copy that
    // was never written. good.ods is the one row that can be saved.
    writeFile(work.filePath(QStringLiteral("tovrel11111111.")), "no name for me");
    writeFile(good, "good");
    form.appendWorkingCopy(QStringLiteral("/data/README"),
                           work.filePath(QStringLiteral("tovrel11111111.")));
    form.appendWorkingCopy(QStringLiteral("/data/failed.xls"),
                           work.filePath(QStringLiteral("tovrel22222222.xls")));  // never saved
    form.appendWorkingCopy(QStringLiteral("/data/good.ods"), good);
    form.text1()->setText(work.path() + u'/');
    form.PushButton6_Click();

    QStringList places;
    // Three reports come before the final "Done.", whose empty location ends the list, and the
    // good row is still saved after them.
    for (const QString& text : dialogs_.boxTexts()) places << where(text);
    QCOMPARE(places, (QStringList{tag() + "at line 126", tag() + "at line 130",
                                  tag() + "at line 130", QString()}));
    QCOMPARE(dialogs_.boxTexts().last(), QStringLiteral("Done."));
    QCOMPARE(readFile(work.filePath(QStringLiteral("good-reduced.ods"))), QByteArray("good"));
    QVERIFY(!QFile::exists(work.filePath(QStringLiteral("failed-reduced.xls"))));
}

void TestForm2::neverReplacesASourceOrFollowsALink() {
    // Saved into the sources' own folder: Book's saved name is the name of the second source,
    // and a link named like the third file's saved name points at a file outside the run.
    QTemporaryDir work;
    const QString book = work.filePath(QStringLiteral("Book.xlsx"));
    const QString second = work.filePath(QStringLiteral("Book-reduced.xlsx"));
    const QString third = work.filePath(QStringLiteral("Plan.ods"));
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere.txt"));
    writeFile(book, "source 1");
    writeFile(second, "source 2");
    writeFile(third, "source 3");
    writeFile(elsewhere, "not ours");
    // The link sits where Plan's copy would be saved and points at a file outside the run.
    QVERIFY(QFile::link(elsewhere, work.filePath(QStringLiteral("Plan-reduced.ods"))));
    Form2& form = make();
    int k = 0;
    for (const QString& source : {book, second, third}) {
        const QString copy = work.filePath(QStringLiteral("tovrel1111111%1.x").arg(++k));
        writeFile(copy, QByteArray("reduced ") + QByteArray::number(k));
        form.appendWorkingCopy(source, copy);
    }
    form.text1()->setText(work.path() + u'/');
    form.PushButton6_Click();

    QStringList places;
    for (const QString& text : dialogs_.boxTexts()) places << where(text);
    // Only Book's row is refused, because its saved name is the second source's path. The other
    // two rows are saved, and the link causes no report.
    QCOMPARE(places, (QStringList{tag() + "at line 130", QString()}));
    QVERIFY2(dialogs_.boxTexts().first().contains(
                 QStringLiteral("/Book-reduced.xlsx is one of the workbooks being reduced")),
             qPrintable(dialogs_.boxTexts().first()));
    QCOMPARE(dialogs_.boxTexts().last(), QStringLiteral("Done."));
    // The second source keeps its bytes, while its own copy goes to Book-reduced-reduced.xlsx.
    QCOMPARE(readFile(second), QByteArray("source 2"));
    QCOMPARE(readFile(work.filePath(QStringLiteral("Book-reduced-reduced.xlsx"))),
             QByteArray("reduced 2"));
    QCOMPARE(readFile(elsewhere), QByteArray("not ours"));
    // The link itself is replaced by a regular file holding the copy, and the file it pointed at
    // is left unchanged.
    QVERIFY(!QFileInfo(work.filePath(QStringLiteral("Plan-reduced.ods"))).isSymLink());
    QCOMPARE(readFile(work.filePath(QStringLiteral("Plan-reduced.ods"))), QByteArray("reduced 3"));
}

void TestForm2::chooseOutputFolder_data() {
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("textAfter");
    QTest::newRow("cancel") << QString() << QStringLiteral("/before/");
    QTest::newRow("a folder gains a trailing separator")
        << QStringLiteral("/srv/out") << QStringLiteral("/srv/out/");
    QTest::newRow("the root stays as it is") << QStringLiteral("/") << QStringLiteral("/");
}

void TestForm2::chooseOutputFolder() {
    QFETCH(QString, picked);
    QFETCH(QString, textAfter);
    // The picker must open at the last picked folder read from the settings.
    SettingsStore().write(Setting::LastFolderDot, QStringLiteral("/srv"));
    Form2& form = make();
    form.text1()->setText(QStringLiteral("/before/"));
    // The queued answer is what the fake folder dialog returns, and the empty string is the cancel
    // row.
    dialogs_.folders.enqueue(picked);
    form.PushButton7_Click();
    QCOMPARE(dialogs_.folderRequests.size(), 1);
    QCOMPARE(dialogs_.folderRequests[0].prompt, QStringLiteral("Please select folder:"));
    QCOMPARE(dialogs_.folderRequests[0].startFolder, QStringLiteral("/srv"));
    // On cancel, the text and the last picked folder stay as they were. A picked folder gains a
    // trailing separator, except the root, which stays "/".
    QCOMPARE(form.text1()->text(), textAfter);
    QCOMPARE(SettingsStore().read(Setting::LastFolderDot),
             picked.isEmpty() ? QStringLiteral("/srv") : picked);
    // The stored output folder matches the box in every row, cancel included.
    QCOMPARE(SettingsStore().read(Setting::OutputFolder), textAfter);
}

void TestForm2::backDeletesTheWorkingCopiesAndReturns() {
    QTemporaryDir work;
    Form2& form = make();
    form.addRow(QStringLiteral("/data/a.xls"));
    const QString copy = work.filePath(QStringLiteral("tovrel12345678.xls"));
    writeFile(copy, "copy");
    form.appendWorkingCopy(QStringLiteral("/data/a.xls"), copy);
    // This second working copy was never written, and deleting it raises no box.
    form.appendWorkingCopy(QStringLiteral("/data/b.xls"),
                           work.filePath(QStringLiteral("tovrel87654321.xls")));  // already gone
    form.show();
    form.PushButton8_Click();
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(dialogs_.boxes.size(), 0);
    QCOMPARE(mainShown_, 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(ended_, 0);
    // Rows and paths stay until the next run replaces them.
    QCOMPARE(form.listView1()->topLevelItemCount(), 1);
    QCOMPARE(form.mColFiles.size(), 2);
}

void TestForm2::closingDeletesTheWorkingCopiesAndEndsTheProgram() {
    QTemporaryDir work;
    Form2& form = make();
    const QString copy = work.filePath(QStringLiteral("tovrel12345678.xls"));
    writeFile(copy, "copy");
    form.appendWorkingCopy(QStringLiteral("/data/a.xls"), copy);
    form.show();
    // Closing deletes the working copies and calls the end action, but never the back action.
    form.close();
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(ended_, 1);
    QCOMPARE(mainShown_, 0);
}

void TestForm2::hoverRule() {
    Form2& form = make();
    form.show();
    // Moving onto button 6 sets pointer 99, and moving onto the bare window or the list's viewport
    // sets it back to 0.
    QTest::mouseMove(form.pushButton(6), QPoint(5, 5));
    QCOMPARE(form.mousePointer(), 99);
    QTest::mouseMove(&form, QPoint(2, 2));  // the bare window, beside every control
    QCOMPARE(form.mousePointer(), 0);
    QTest::mouseMove(form.pushButton(6), QPoint(5, 5));
    QCOMPARE(form.mousePointer(), 99);
    QTest::mouseMove(form.listView1()->viewport(), QPoint(5, 5));
    QCOMPARE(form.mousePointer(), 0);
    // Once the pointer is set to 11 directly, moving onto button 8 or the text box leaves it at
    // 11.
    form.setMousePointer(11);
    QTest::mouseMove(form.pushButton(8), QPoint(5, 5));
    QCOMPARE(form.mousePointer(), 11);
    QTest::mouseMove(form.text1(), QPoint(5, 5));
    QCOMPARE(form.mousePointer(), 11);
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
