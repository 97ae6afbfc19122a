// The folder picker's contract on top of the shell's dialog: what it asks and what it returns.

#include <QTest>
#include <QWidget>

#include "folders/FolderPicker.h"
#include "support/FakeShellDialogs.h"

// Each case queues the fake dialogs' answer, calls BrowseForFolder once and checks only the value
// returned and what the fake recorded, so no real dialog opens.
class TestFolderPicker : public QObject {
    Q_OBJECT

  private slots:
    void answer_data();
    void answer();
    void asksWithOwnerPromptAndStartFolder_data();
    void asksWithOwnerPromptAndStartFolder();
};

void TestFolderPicker::answer_data() {
    QTest::addColumn<QString>("chosen");  // what the dialog hands back
    QTest::addColumn<QString>("result");
    // An empty answer stands for a cancelled dialog, and the picker passes it on as an empty
    // result.
    QTest::newRow("cancelled") << ""
                               << "";
    QTest::newRow("folder") << "/home/user/Books"
                            << "/home/user/Books";
    // Trailing separators are trimmed unless the path is the root itself, so "/" stays and "//"
    // collapses to "/".
    QTest::newRow("folder with trailing slash") << "/home/user/Books/"
                                                << "/home/user/Books";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("root written twice") << "//"
                                        << "/";
    // The trailing space belongs to the folder name and must survive: only separators are trimmed.
    QTest::newRow("spaces and accents kept")
        << u"/srv/Caf\u00e9 Books "_qs << u"/srv/Caf\u00e9 Books "_qs;
    // Answers that are no absolute local path, such as a location with a scheme or a bare relative
    // name, come back empty.
    QTest::newRow("no file-system path") << "trash:///"
                                         << "";
    QTest::newRow("relative") << "Books"
                              << "";
}

void TestFolderPicker::answer() {
    QFETCH(QString, chosen);
    QFETCH(QString, result);
    FakeShellDialogs dialogs;
    // One answer for the one dialog the call is expected to open.
    dialogs.folders.enqueue(chosen);
    QCOMPARE(BrowseForFolder(dialogs, nullptr, QStringLiteral("Please select folder:"),
                             QStringLiteral("/tmp")),
             result);
    // Even a rejected answer brings no message box: the caller only sees the empty string.
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestFolderPicker::asksWithOwnerPromptAndStartFolder_data() {
    QTest::addColumn<QString>("startFolder");
    QTest::newRow("existing folder") << "/tmp";
    QTest::newRow("first use, empty") << "";
    QTest::newRow("gone meanwhile") << "/no/such/folder/any/more";
}

void TestFolderPicker::asksWithOwnerPromptAndStartFolder() {
    // The start folder is handed on unchanged: the dialog decides what to show for it.
    QFETCH(QString, startFolder);
    QWidget owner;
    FakeShellDialogs dialogs;
    // An empty answer is enough here, because only the recorded request is checked, not the
    // result.
    dialogs.folders.enqueue(QString());
    BrowseForFolder(dialogs, &owner, QStringLiteral("Please select folder:"), startFolder);
    // A single request shows that the picker asks once and does not ask again, even for a start
    // folder that is gone.
    QCOMPARE(dialogs.folderRequests.size(), 1);
    QCOMPARE(dialogs.folderRequests[0].owner, &owner);
    QCOMPARE(dialogs.folderRequests[0].prompt, QStringLiteral("Please select folder:"));
    QCOMPARE(dialogs.folderRequests[0].startFolder, startFolder);
}

QTEST_MAIN(TestFolderPicker)
#include "tst_folderpicker.moc"
