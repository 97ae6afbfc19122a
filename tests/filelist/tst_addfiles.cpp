// Filling the main window's list: the open-file dialog, a whole folder tree by extension, and
// files and folders dropped on the list. Every dialog is answered through the fake dialogs, and
// folder trees are real ones made in a temporary folder.

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <memory>

#include "filelist/AddFiles.h"
#include "folders/FolderTree.h"
#include "folders/WithoutAccessOverride.h"
#include "mainwindow/Form1.h"
#include "reduce/FakeAutomation.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/HomePage.h"
#include "shell/SettingsStore.h"
#include "support/FakeShellDialogs.h"

namespace {

// Answers every draw with 50, so the window's load takes the same path in every test.
class NoHomePage : public RandomNumbers {
  public:
    int oneToHundred() override { return 50; }
};

// A loaded main window with scripted dialogs and an empty program folder.
struct Harness {
    // An empty program folder for each harness; QTemporaryDir removes it when the harness is
    // destroyed.
    QTemporaryDir programDir;
    // Scripted answers are queued here before the action, and every request and message box the
    // window raises is recorded here.
    FakeShellDialogs dialogs;
    FakeEngine engine;
    NoHomePage random;
    // Declared last, so it is built after the members handed to it in Form1Services and destroyed
    // before them.
    std::unique_ptr<Form1> form;

    // Form_Load runs first, and the boxes it raised are dropped, so each test sees only the
    // message boxes from its own action.
    Harness() {
        form = std::make_unique<Form1>(Form1Services{dialogs, engine, programDir.path(), random,
                                                     [] { return QPoint(0, 330); }, [] {}});
        form->Form_Load();
        dialogs.boxes.clear();
    }
    // The list's rows, top to bottom.
    QStringList rows() const { return form->fileList().texts(); }
};

// The tree most tests scan: files of every kind the selection rules tell apart.
//   .hidden.xls     hidden (attribute value 34): left out of scans
//   .readonly.xls   hidden and read-only (35): taken
//   ~$Book1.xlsx    owner lock file: left out of scans
//   README          no extension
//   empty/          no files at all
void makeStandardTree(const FolderTree& tree) {
    tree.file(".hidden.xls");
    tree.file(".readonly.xls");
    tree.chmod(".readonly.xls", 0444);
    tree.file("Book1.xlsx");
    tree.file("~$Book1.xlsx");
    tree.file("notes.txt");
    tree.file("README");
    tree.file("REPORT.XLS");
    tree.folder("empty");
    tree.file("sub/a.xls");
    tree.file("sub/deeper/b.xlsm");
    tree.file("sub/deeper/c.txt");
    tree.file("sub/deeper/Ünïcode é.xlsx");
    tree.file("zeta/d.XLSB");
    tree.file("zeta/e.txt");
}

// Joins by plain concatenation, so the root must already end in a separator, as tree.root() does:
// under("/tmp/t/", {"sub/a.xls"}) gives "/tmp/t/sub/a.xls".
QStringList under(const QString& root, const QStringList& relative) {
    QStringList paths;
    for (const QString& r : relative) {
        paths.append(root + r);
    }
    return paths;
}

// Paths in "/d" whose answer from the dialog ("/d", then a NUL and a name per file) is exactly
// `length` characters long.
QStringList choiceOfLength(qsizetype length) {
    // The count starts at the 2 characters of "/d"; each file then adds a NUL and its name. For
    // 30000 this gives 299 names of 99 characters (each adding 100), reaching 29902; the last one
    // takes the remaining 98 as a NUL and a 97-character name.
    const QString folder = QStringLiteral("/d");
    QStringList paths;
    qsizetype used = folder.size();
    int number = 0;
    while (used < length) {
        const qsizetype left = length - used;
        // Names of 99 characters, and a last one that takes what is left.
        const qsizetype nameLength = left > 121 ? 99 : left - 1;
        // The running number keeps every name distinct; the x padding in front brings the name to
        // exactly nameLength.
        QString name = QStringLiteral("%1.xls").arg(number++);
        name.prepend(QString(nameLength - name.size(), u'x'));
        paths.append(folder + u'/' + name);
        used += 1 + name.size();
    }
    return paths;
}

// Builds the event class that matches the type and delivers it synchronously, then reports what
// the widget left on the event: whether it was accepted and which action it chose.
void sendDrag(QWidget* target, QEvent::Type type, QMimeData* data, Qt::DropActions offered,
              bool* accepted, Qt::DropAction* action) {
    const QPoint at(10, 10);
    if (type == QEvent::Drop) {
        QDropEvent event(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        *accepted = event.isAccepted();
        *action = event.dropAction();
    } else if (type == QEvent::DragEnter) {
        QDragEnterEvent event(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        *accepted = event.isAccepted();
        *action = event.dropAction();
    } else {
        QDragMoveEvent event(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        *accepted = event.isAccepted();
        *action = event.dropAction();
    }
}

// The caller owns the returned data; dropOnList takes it over.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    data->setUrls(urls);
    return data;
}

// Drops the data on the list the way a desktop drag ends: enter, move, drop. Returns whether
// the drop was taken.
bool dropOnList(Form1& form, QMimeData* data,
                Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    // The same data serves all three events and is deleted once the drop has been delivered.
    std::unique_ptr<QMimeData> owned(data);
    QWidget* viewport = form.listView1()->viewport();
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
    sendDrag(viewport, QEvent::DragEnter, data, offered, &accepted, &action);
    sendDrag(viewport, QEvent::DragMove, data, offered, &accepted, &action);
    // Each call overwrites the result, so only the drop's own answer is returned.
    sendDrag(viewport, QEvent::Drop, data, offered, &accepted, &action);
    return accepted;
}

// The rows the "xl*" scan of the standard tree gives, in order: a folder's files in name order
// regardless of case, then the files one level down, then those further down. The hidden file and
// the lock file are missing.
const QString kStandardXl[] = {".readonly.xls",
                               "Book1.xlsx",
                               "REPORT.XLS",
                               "sub/a.xls",
                               "zeta/d.XLSB",
                               "sub/deeper/b.xlsm",
                               QStringLiteral("sub/deeper/Ünïcode é.xlsx")};

}  // namespace

class TestAddFiles : public QObject {
    Q_OBJECT

  private:
    // XDG_CONFIG_HOME points here, so the settings file the tests inspect and break lives under
    // this folder and never in the user's own settings.
    QTemporaryDir configRoot_;
    // The settings file path; failingStepsAreReportedAndTheScanGoesOn puts a folder in its place.
    QString iniPath() const { return configRoot_.filePath(QStringLiteral("Tallowick.ini")); }

  private slots:
    void initTestCase() {
        QVERIFY(configRoot_.isValid());
        // Set once, before any test, so every SettingsStore made later resolves its file under
        // configRoot_.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configRoot_.path()));
    }
    void init() {
        // Runs before each test and each data row; removing both a file and a folder of that name
        // means every test starts with no stored settings, which cancelledPromptEndsQuietly and
        // the empty startFolder check rely on.
        QFile::remove(iniPath());
        QDir(iniPath()).removeRecursively();
    }

    // --- Add Excel File(s) ---

    void addExcelFiles_data() {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");
        // Each row gives the paths the dialog returns and the rows expected after the one already
        // in the list.
        QTest::newRow("one file") << QStringList{"/data/Book1.xls"}
                                  << QStringList{"/data/Book1.xls"};
        // One file is taken exactly as the dialog names it, untidied.
        QTest::newRow("one file as named")
            << QStringList{"/data//odd name.xls"} << QStringList{"/data//odd name.xls"};
        QTest::newRow("three files") << QStringList{"/data/a.xls", "/data/b.xls", "/data/c.xls"}
                                     << QStringList{"/data/a.xls", "/data/b.xls", "/data/c.xls"};
        // The root as folder must not give "//a.xls".
        QTest::newRow("three files in the root") << QStringList{"/a.xls", "/b.xls", "/c.xls"}
                                                 << QStringList{"/a.xls", "/b.xls", "/c.xls"};
        QTest::newRow("non-ASCII names")
            << QStringList{QStringLiteral("/dätä/Ünï é.xlsx"), QStringLiteral("/dätä/ß.xls")}
            << QStringList{QStringLiteral("/dätä/Ünï é.xlsx"), QStringLiteral("/dätä/ß.xls")};
        // Some dialogs offer recent files from several folders at once.
        QTest::newRow("several folders")
            << QStringList{"/data/x/a.xls", "/data/y/b.xlsx", "/other/c.xls", "/data/x/d.xls"}
            << QStringList{"/data/x/a.xls", "/data/y/b.xlsx", "/other/c.xls", "/data/x/d.xls"};
        // Cancel returns no paths, so nothing is added and no box appears.
        QTest::newRow("cancelled") << QStringList() << QStringList();
    }
    void addExcelFiles() {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);
        Harness h;
        // New rows go after the existing ones, also when they repeat one.
        h.form->fileList().append(QStringLiteral("/data/a.xls"));
        h.dialogs.fileLists.enqueue(chosen);

        // Clicked through the button, so the button's wiring is covered as well as the handler.
        h.form->pushButton(1)->click();

        QCOMPARE(h.dialogs.fileRequests.size(), 1);
        const FakeShellDialogs::FileRequest& request = h.dialogs.fileRequests.first();
        QCOMPARE(request.owner, h.form.get());
        QCOMPARE(request.title, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
        QCOMPARE(request.filter, QStringLiteral("Excel Files (*.xl*);;Spreadsheets (*.xl* *.ods "
                                                "*.ots);;All files (*)"));
        // Existing rows come first; the chosen ones follow in the dialog's order.
        QCOMPARE(h.rows(), QStringList{"/data/a.xls"} + added);
        QCOMPARE(h.dialogs.boxes.size(), 0);
    }

    void tooManyFiles_data() {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("fits");
        // The dialog answer for the chosen files is exactly 30000 characters in one row and one
        // more in the other; choiceOfLength builds both.
        QTest::newRow("just fits") << qsizetype(30000) << true;
        QTest::newRow("one character more") << qsizetype(30001) << false;
    }
    void tooManyFiles() {
        QFETCH(qsizetype, length);
        QFETCH(bool, fits);
        const QStringList chosen = choiceOfLength(length);
        Harness h;
        h.dialogs.fileLists.enqueue(chosen);

        h.form->PushButton1_Click();

        if (fits) {
            QCOMPARE(h.rows(), chosen);
            QCOMPARE(h.dialogs.boxes.size(), 0);
            return;
        }
        // Past the limit no file is added at all, not even the ones that would fit.
        QCOMPARE(h.rows(), QStringList());
        QCOMPARE(h.dialogs.boxes.size(), 1);
        const FakeShellDialogs::Box& box = h.dialogs.boxes.first();
        QCOMPARE(box.text, QStringLiteral("You've selected too many files to add.\r\rPlease try "
                                          "adding via the \"Add All\" button."));
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.icon, MessageIcon::None);
        QVERIFY(box.title.isEmpty());  // the application title
    }

    // --- Add All Excel File(s) In Folder ---

    void addAllFilesInFolder_data() {
        QTest::addColumn<QString>("answer");
        // The extension typed into the prompt and the rows its scan of the standard tree must
        // give.
        QTest::addColumn<QStringList>("added");  // relative to the tree's root
        QTest::newRow("xl*") << "xl*"
                             << QStringList(std::begin(kStandardXl), std::end(kStandardXl));
        // Every extension, including none, but still without the hidden file and the lock file.
        QTest::newRow("*") << "*"
                           << QStringList{".readonly.xls",
                                          "Book1.xlsx",
                                          "notes.txt",
                                          "README",
                                          "REPORT.XLS",
                                          "sub/a.xls",
                                          "zeta/d.XLSB",
                                          "zeta/e.txt",
                                          "sub/deeper/b.xlsm",
                                          "sub/deeper/c.txt",
                                          QStringLiteral("sub/deeper/Ünïcode é.xlsx")};
        QTest::newRow("txt") << "txt" << QStringList{"notes.txt", "zeta/e.txt", "sub/deeper/c.txt"};
        // Letter case does not count in the extension.
        QTest::newRow("XLSX") << "XLSX"
                              << QStringList{"Book1.xlsx",
                                             QStringLiteral("sub/deeper/Ünïcode é.xlsx")};
        // No match adds nothing and raises no message box.
        QTest::newRow("nothing matches") << "doc" << QStringList();
    }
    void addAllFilesInFolder() {
        QFETCH(QString, answer);
        QFETCH(QStringList, added);
        FolderTree tree;
        makeStandardTree(tree);
        // tree.root() ends in a separator; the picker's answer does not, so the scan must add one
        // between folder and name.
        const QString folder = tree.root().chopped(1);  // as the picker answers
        Harness h;
        // The prompt is answered before the picker; the queues are filled in that order.
        h.dialogs.inputs.enqueue(answer);
        h.dialogs.folders.enqueue(folder);

        h.form->pushButton(4)->click();

        QCOMPARE(h.dialogs.inputRequests.size(), 1);
        const FakeShellDialogs::InputRequest& prompt = h.dialogs.inputRequests.first();
        QCOMPARE(prompt.prompt,
                 QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all "
                                "txt files, doc for all doc files, etc.)"));
        QVERIFY(prompt.title.isEmpty());  // the application title
        QCOMPARE(prompt.defaultText, QStringLiteral("xl*"));

        QCOMPARE(h.dialogs.folderRequests.size(), 1);
        const FakeShellDialogs::FolderRequest& picker = h.dialogs.folderRequests.first();
        QCOMPARE(picker.owner, h.form.get());
        QCOMPARE(picker.prompt, QStringLiteral("Please select folder:"));
        // Empty because init removed any stored last folder.
        QCOMPARE(picker.startFolder, QString());

        QCOMPARE(h.rows(), under(tree.root(), added));
        // The busy pointer is set back once the scan ends.
        QCOMPARE(h.form->mousePointer(), kPointerDefault);
        QCOMPARE(h.dialogs.boxes.size(), 0);
        SettingsStore settings;
        // Both the typed extension and the chosen folder are stored, as typed and as picked.
        QCOMPARE(settings.read(Setting::Extension), answer);
        QCOMPARE(settings.read(Setting::LastFolder), folder);
    }

    void answersBecomeTheNextDefaults() {
        FolderTree first;
        first.file("one.txt");
        FolderTree second;
        second.file("two.txt");
        second.file("two.xls");
        Harness h;
        h.dialogs.inputs.enqueue(QStringLiteral("txt"));
        h.dialogs.folders.enqueue(first.root().chopped(1));
        h.form->PushButton4_Click();
        // The next time the prompt proposes the answer as typed, and the picker starts in the
        // folder chosen last; a new answer and folder replace them.
        h.dialogs.inputs.enqueue(QStringLiteral("txt"));
        h.dialogs.folders.enqueue(second.root().chopped(1));
        h.form->PushButton4_Click();

        QCOMPARE(h.dialogs.inputRequests.size(), 2);
        QCOMPARE(h.dialogs.inputRequests.at(1).defaultText, QStringLiteral("txt"));
        QCOMPARE(h.dialogs.folderRequests.at(1).startFolder, first.root().chopped(1));
        // Rows from both scans accumulate; the second "txt" scan takes two.txt and leaves two.xls
        // out.
        QCOMPARE(h.rows(), QStringList({first.root() + "one.txt", second.root() + "two.txt"}));
        QCOMPARE(SettingsStore().read(Setting::LastFolder), second.root().chopped(1));
    }

    void cancelledPromptEndsQuietly() {
        Harness h;
        h.dialogs.inputs.enqueue(QString());  // an empty entry or Cancel
        h.form->PushButton4_Click();
        // No picker (an unscripted one would fail the test), nothing stored, nothing added.
        QCOMPARE(h.dialogs.folderRequests.size(), 0);
        QVERIFY(!SettingsStore().contains(Setting::Extension));
        QCOMPARE(h.rows(), QStringList());
        QCOMPARE(h.dialogs.boxes.size(), 0);
    }

    void cancelledPickerKeepsTheExtension() {
        Harness h;
        SettingsStore settings;
        // A folder stored earlier must be offered as the picker's start and survive the cancelled
        // pick.
        settings.write(Setting::LastFolder, QStringLiteral("/data/before"));
        h.dialogs.inputs.enqueue(QStringLiteral("doc"));
        h.dialogs.folders.enqueue(QString());
        h.form->PushButton4_Click();

        QCOMPARE(h.dialogs.folderRequests.first().startFolder, QStringLiteral("/data/before"));
        // The extension is stored even though the picker was then cancelled.
        QCOMPARE(settings.read(Setting::Extension), QStringLiteral("doc"));
        QCOMPARE(settings.read(Setting::LastFolder), QStringLiteral("/data/before"));
        QCOMPARE(h.rows(), QStringList());
        QCOMPARE(h.form->mousePointer(), kPointerDefault);
        QCOMPARE(h.dialogs.boxes.size(), 0);
    }

    void scanShowsTheBusyMark() {
        FolderTree tree;
        makeStandardTree(tree);
        Harness h;
        h.form->fileList().append(QStringLiteral("/kept.xls"));
        // A selected row gives the Delete key something to remove, so a kept row proves the busy
        // check refused it.
        h.form->fileList().selectRow(0);
        h.dialogs.inputs.enqueue(QStringLiteral("xl*"));
        // Given with its trailing separator, unlike the other scans; the rows still come out with
        // single separators.
        h.dialogs.folders.enqueue(tree.root());
        // Runs when the scan first lets window events through: the window shows the hourglass,
        // and the list's editing handlers refuse to act.
        int pointerDuringScan = -1;
        // Queued, so it runs only when the scan processes pending window events. It records the
        // pointer and tries the button and Delete key, which must both be refused while the scan
        // is busy.
        QMetaObject::invokeMethod(
            h.form.get(),
            [&] {
                pointerDuringScan = h.form->mousePointer();
                h.form->PushButton6_Click();
                h.form->ListView1_KeyDown(Qt::Key_Delete);
            },
            Qt::QueuedConnection);

        h.form->PushButton4_Click();

        QCOMPARE(pointerDuringScan, kPointerHourglass);
        // The pre-existing row survived the attempts made during the scan, and the scanned rows
        // follow it.
        QCOMPARE(h.rows(), QStringList{"/kept.xls"} +
                               under(tree.root(),
                                     QStringList(std::begin(kStandardXl), std::end(kStandardXl))));
        QCOMPARE(h.form->mousePointer(), kPointerDefault);
    }

    void failingStepsAreReportedAndTheScanGoesOn() {
        FolderTree tree;
        tree.file("Book1.xlsx");
        // A folder where the settings file should be: every write fails, reads give defaults.
        QVERIFY(QDir().mkpath(iniPath()));
        Harness h;
        h.dialogs.inputs.enqueue(QStringLiteral("xl*"));
        h.dialogs.folders.enqueue(tree.root().chopped(1));

        h.form->PushButton4_Click();

        const QString file = SettingsStore().fileName();
        // Both failures carry this tag; the third argument of each report is taken as given.
        const QString tag = errortag::kForm1AddFolder;
        // Exactly two reports, Extension before LastFolder; neither stops the scan, which still
        // adds Book1.xlsx afterwards.
        QCOMPARE(
            h.dialogs.boxTexts(),
            QStringList({errorReportText(
                             QStringLiteral("The setting \"Extension\" could not be saved in %1.")
                                 .arg(file),
                             tag, 104),
                         errorReportText(
                             QStringLiteral("The setting \"LastFolder\" could not be saved in %1.")
                                 .arg(file),
                             tag, 334)}));
        for (const FakeShellDialogs::Box& box : h.dialogs.boxes) {
            QCOMPARE(box.icon, MessageIcon::Exclamation);
            QCOMPARE(box.title, QStringLiteral("Application Error"));
        }
        QCOMPARE(h.rows(), QStringList{tree.root() + "Book1.xlsx"});
        QCOMPARE(h.form->mousePointer(), kPointerDefault);
    }

    void folderReachedAgainThroughALink() {
        FolderTree tree;
        tree.file("a.xls");
        tree.file("sub/b.xls");
        // sub/back points at the root, so a scan that kept following it would come back to sub
        // without end.
        tree.link("sub/back", "..");
        Harness h;
        h.dialogs.inputs.enqueue(QStringLiteral("xl*"));
        h.dialogs.folders.enqueue(tree.root());
        h.form->PushButton4_Click();
        // The link is listed under its own name but never entered, so the scan ends.
        QCOMPARE(h.rows(), under(tree.root(), {"a.xls", "sub/b.xls", "sub/back/a.xls"}));
    }

    void scannedRowsHaveSingleSeparators() {
        FolderTree tree;
        tree.file("sub/a.xls");
        tree.file("sub/inner/b.xls");
        const QString untidy = tree.root() + "/sub";  // ".../tmp-xyz//sub"
        const QStringList tidy = under(tree.root(), {"sub/a.xls", "sub/inner/b.xls"});
        Harness h;
        h.dialogs.inputs.enqueue(QStringLiteral("xls"));
        h.dialogs.folders.enqueue(untidy);
        h.form->PushButton4_Click();
        QCOMPARE(h.rows(), tidy);

        h.form->fileList().clear();
        // A dropped folder is walked to the same rows as the scanned one, with the same untidy
        // path.
        QVERIFY(dropOnList(*h.form, filesData({untidy})));
        QCOMPARE(h.rows(), tidy);
    }

    // --- Drag and drop ---

    void dragOverTheList_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("action");
        // Drop actions a desktop source usually offers together.
        const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        // When copy is among the offered actions it is the one chosen.
        QTest::newRow("files") << "files" << all << true << int(Qt::CopyAction);
        QTest::newRow("files offered as link")
            << "files" << int(Qt::LinkAction) << true << int(Qt::LinkAction);
        // Taking a move would let the source remove the originals.
        QTest::newRow("files offered only as move")
            << "files" << int(Qt::MoveAction) << false << int(Qt::IgnoreAction);
        QTest::newRow("text") << "text" << all << false << int(Qt::IgnoreAction);
        QTest::newRow("web address") << "web" << all << false << int(Qt::IgnoreAction);
        // A single non-file address in the set refuses the whole drag.
        QTest::newRow("files and a web address")
            << "mixed" << all << false << int(Qt::IgnoreAction);
        // A uri-list with no data carries no addresses, so there is nothing to add.
        QTest::newRow("empty file list") << "none" << all << false << int(Qt::IgnoreAction);
    }
    void dragOverTheList() {
        QFETCH(QString, kind);
        QFETCH(int, offered);
        QFETCH(bool, accepted);
        QFETCH(int, action);
        FolderTree tree;
        tree.file("a.xls");
        Harness h;
        QMimeData data;
        const QUrl file = QUrl::fromLocalFile(tree.root() + "a.xls");
        const QUrl web(QStringLiteral("https://example.com/a.xls"));
        if (kind == "files") {
            // One file and one folder, the folder being the tree's root, which holds that same
            // file.
            data.setUrls({file, QUrl::fromLocalFile(tree.root())});
        } else if (kind == "text") {
            data.setText(tree.root() + "a.xls");
        } else if (kind == "web") {
            data.setUrls({web});
        } else if (kind == "mixed") {
            data.setUrls({file, web});
        } else {
            data.setData(QStringLiteral("text/uri-list"), QByteArray());
        }
        QWidget* viewport = h.form->listView1()->viewport();
        // Drops are taken on the viewport, not on the tree widget itself.
        QVERIFY(viewport->acceptDrops());

        // The same data goes through all three events, and each must give the same answer.
        for (const QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove, QEvent::Drop}) {
            bool wasAccepted = !accepted;
            Qt::DropAction wasAction = Qt::IgnoreAction;
            sendDrag(viewport, type, &data, Qt::DropActions(offered), &wasAccepted, &wasAction);
            QCOMPARE(wasAccepted, accepted);
            if (accepted) {
                QCOMPARE(int(wasAction), action);
            }
        }
        // A refused drop adds nothing.
        QCOMPARE(h.rows().size(), accepted ? 2 : 0);
    }

    void dropFoldersAndFiles() {
        FolderTree first;
        makeStandardTree(first);
        FolderTree second;
        second.file("x.xlsx");
        second.file("inner/y.doc");
        Harness h;
        const QString again = first.root() + "Book1.xlsx";
        // Already in the list; dropping it again, directly and inside a folder, must still add it.
        h.form->fileList().append(again);
        const QString missing = first.root() + "gone.xls";
        // Runs when the scan first lets window events through: no busy mark during a drop.
        int pointerDuringDrop = -1;
        QMetaObject::invokeMethod(
            h.form.get(), [&] { pointerDuringDrop = h.form->mousePointer(); },
            Qt::QueuedConnection);

        // Dropped files go in as they are: lock file, hidden file, missing file, a repeat.
        QVERIFY(dropOnList(*h.form, filesData({first.root().chopped(1), second.root(),
                                               first.root() + "~$Book1.xlsx",
                                               first.root() + ".hidden.xls", missing, again})));

        // Rows follow the drop order. Dropped folders are walked for every extension, with hidden
        // and lock files left out as in the "*" scan, while directly dropped files are taken
        // unchecked.
        const QStringList expected =
            QStringList{again} +
            under(first.root(), {".readonly.xls", "Book1.xlsx", "notes.txt", "README", "REPORT.XLS",
                                 "sub/a.xls", "zeta/d.XLSB", "zeta/e.txt", "sub/deeper/b.xlsm",
                                 "sub/deeper/c.txt", QStringLiteral("sub/deeper/Ünïcode é.xlsx")}) +
            under(second.root(), {"x.xlsx", "inner/y.doc"}) +
            QStringList{first.root() + "~$Book1.xlsx", first.root() + ".hidden.xls", missing,
                        again};
        QCOMPARE(h.rows(), expected);
        // Unlike the folder button's scan, a drop never shows the hourglass.
        QCOMPARE(pointerDuringDrop, kPointerDefault);
        QCOMPARE(h.dialogs.boxes.size(), 0);
    }

    void dropGoesOnPastAFolderThatCannotBeRead() {
        FolderTree tree;
        tree.file("locked/inside.xls");
        tree.file("open/a.xls");
        // Mode 0 makes the folder unreadable; its file must simply not appear.
        tree.chmod("locked", 0);
        Harness h;
        {
            // Scoped so that it ends before the folder's permissions are restored.
            WithoutAccessOverride asUser;
            QVERIFY(dropOnList(*h.form, filesData({tree.root() + "locked", tree.root() + "open"})));
        }
        // Restored before any check can fail and return early, so the tree's files stay reachable
        // after the test.
        tree.chmod("locked", 0755);
        QCOMPARE(h.rows(), QStringList{tree.root() + "open/a.xls"});
        QCOMPARE(h.dialogs.boxes.size(), 0);
    }
};

// QTEST_MAIN creates the QApplication the window and its widgets need.
QTEST_MAIN(TestAddFiles)
#include "tst_addfiles.moc"
