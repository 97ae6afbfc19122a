/*
 * Tests the shared helpers. FileExists and IsFolder are checked against a fixture folder,
 * FileNameOnly and NormalizeBackslashes on plain text, and DeleteWorkingFile and ForceDeleteFile
 * in temporary folders. GetDesktopFolder runs under a substituted HOME and XDG_CONFIG_HOME, and
 * ListContainsText runs on a QStringList and on small list types. initTestCase builds the fixture
 * folder once for the fileTests rows; the other tests each make their own QTemporaryDir.
 * CountingList and FailingList offer only count() and text(i), so ListContainsText can be checked
 * for the order in which it reads items and for passing exceptions on.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "shell/DescribedError.h"
#include "shell/SharedUtilities.h"

namespace {

// The default content of one byte keeps the file non-empty; the file is closed when the QFile
// leaves scope.
void makeFile(const QString& path, const QByteArray& content = "x") {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A list view stand-in that counts how often each item is read.
struct CountingList {
    QStringList items;
    // Mutable because text() is const but still has to record each index it is asked for.
    mutable QList<int> reads;
    int count() const { return int(items.size()); }
    QString text(int i) const {
        // The index is recorded before the item is returned, so reads lists every call in call
        // order.
        reads.append(i);
        return items.at(i);
    }
};

// A list whose second item cannot be read.
struct FailingList {
    // Three items put the failing index 1 between two readable ones, so item 0 is read before the
    // throw.
    int count() const { return 3; }
    QString text(int i) const {
        if (i == 1) {
            throw DescribedError(QStringLiteral("Item gone."));
        }
        return QStringLiteral("item");
    }
};

}  // namespace

class TestSharedUtilities : public QObject {
    Q_OBJECT

  private:
    // One fixture folder, built in initTestCase, is shared by every fileTests row.
    QTemporaryDir dir_;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
        makeFile(dir_.filePath(QStringLiteral("file.xlsx")));
        // A link to an existing file, which fileTests expects to count as an existing file and not
        // as a folder.
        QVERIFY(QFile::link(dir_.filePath(QStringLiteral("file.xlsx")),
                            dir_.filePath(QStringLiteral("link"))));
        // The link target is never created, so this link dangles and must count as missing.
        QVERIFY(QFile::link(dir_.filePath(QStringLiteral("missing")),
                            dir_.filePath(QStringLiteral("dangling"))));
    }

    void fileTests_data() {
        QTest::addColumn<QString>("path");  // "<dir>" stands for the fixture folder
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("isFolder");
        QTest::newRow("file") << "<dir>/file.xlsx" << true << false;
        QTest::newRow("folder") << "<dir>/folder" << true << true;
        QTest::newRow("folder with trailing separator") << "<dir>/folder/" << true << true;
        QTest::newRow("link to a file") << "<dir>/link" << true << false;
        QTest::newRow("dangling link") << "<dir>/dangling" << false << false;
        QTest::newRow("missing") << "<dir>/nothing.xlsx" << false << false;
        // A path that runs through a regular file as if it were a folder must be neither present
        // nor a folder.
        QTest::newRow("file used as a folder") << "<dir>/file.xlsx/inner.xlsx" << false << false;
        QTest::newRow("empty text") << "" << false << false;
        QTest::newRow("missing top folder") << "/no-such-root/book.xls" << false << false;
        // The root exists and is a folder, even though it has no name part.
        QTest::newRow("root") << "/" << true << true;
    }

    void fileTests() {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(bool, isFolder);
        // Swaps the placeholder for the real fixture path, so the data rows stay free of temporary
        // names.
        path.replace(QStringLiteral("<dir>"), dir_.path());
        QCOMPARE(FileExists(path), exists);
        QCOMPARE(IsFolder(path), isFolder);
    }

    void fileNameOnly_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full path") << "/home/ann/Budget 2021.xlsx"
                                   << "Budget 2021.xlsx";
        QTest::newRow("bare name") << "Budget.xls"
                                   << "Budget.xls";
        // Only a slash ends a part, so a path that ends in one has an empty name.
        QTest::newRow("ends in separator") << "/home/ann/"
                                           << "";
        QTest::newRow("dots in folders") << "/data/v1.2/book"
                                         << "book";
        QTest::newRow("doubled separator") << "/data//book.xls"
                                           << "book.xls";
        QTest::newRow("backslash is an ordinary character") << "/data/a\\b.xls"
                                                            << "a\\b.xls";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fileNameOnly() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileNameOnly(path), expected);
    }

    void normalizeBackslashes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The rows fix this rule: a leading run of any length becomes one separator, and after it
        // each pair of separators becomes one in a single left-to-right pass, so a run of three or
        // four leaves two.
        QTest::newRow("relative, doubled between parts") << "data//2021//book.xls"
                                                         << "data/2021/book.xls";
        QTest::newRow("relative, nothing doubled") << "data/book.xls"
                                                   << "data/book.xls";
        QTest::newRow("run of three becomes two") << "a///b"
                                                  << "a//b";
        QTest::newRow("run of four becomes two") << "a////b"
                                                 << "a//b";
        QTest::newRow("trailing doubled") << "a/b//"
                                          << "a/b/";
        QTest::newRow("one leading stays one") << "/home/ann/book.xls"
                                               << "/home/ann/book.xls";
        QTest::newRow("four leading, doubled inside") << "////home//ann//book.xls"
                                                      << "/home/ann/book.xls";
        QTest::newRow("two leading become the root") << "//Book.xls"
                                                     << "/Book.xls";
        QTest::newRow("lone separator") << "/"
                                        << "/";
        QTest::newRow("only separators") << "////"
                                         << "/";
        // Worked case: the leading three become one, then the inner three become two, giving
        // /a//b.
        QTest::newRow("leading run, then a run of three") << "///a///b"
                                                          << "/a//b";
        QTest::newRow("empty") << ""
                               << "";
        // Backslashes are left alone; only forward slashes are merged.
        QTest::newRow("backslashes untouched") << "a\\\\b"
                                               << "a\\\\b";
    }

    void normalizeBackslashes() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeBackslashes(path), expected);
    }

    void deleteWorkingFileRemovesExactlyThatPath_data() {
        QTest::addColumn<QString>("target");
        // Each target is also a glob that matches a neighbour (for example tovrel*.xls matches
        // tovrel1.xls, and tovrel[12].xls matches it too), so DeleteWorkingFile must take the path
        // literally.
        QTest::newRow("star") << "tovrel*.xls";
        QTest::newRow("question mark") << "tovrel1234567?.xls";
        QTest::newRow("star dot star") << "*.*";
        QTest::newRow("brackets") << "tovrel[12].xls";
    }

    void deleteWorkingFileRemovesExactlyThatPath() {
        QFETCH(QString, target);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QStringList neighbours{QStringLiteral("tovrel12345678.xls"),
                                     QStringLiteral("tovrel1.xls"), QStringLiteral("other.xlsx")};
        for (const QString& name : neighbours) {
            makeFile(folder.filePath(name));
        }
        // The target is made under its literal name, wildcard characters included, next to the
        // neighbours.
        makeFile(folder.filePath(target));

        DeleteWorkingFile(folder.filePath(target));

        QVERIFY(!QFile::exists(folder.filePath(target)));
        for (const QString& name : neighbours) {
            QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
        }
    }

    void deleteWorkingFileWithWildcardButNoSuchFileKeepsMatches() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        makeFile(folder.filePath(QStringLiteral("tovrel11111111.xls")));
        // No file has this literal name, so the glob match tovrel11111111.xls must survive.
        DeleteWorkingFile(folder.filePath(QStringLiteral("tovrel*.xls")));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("tovrel11111111.xls"))));
    }

    void deleteWorkingFileRemovesReadOnlyFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("tovrel98765432.xlsx"));
        makeFile(file);
        // Takes write permission away; DeleteWorkingFile must still remove the file.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        DeleteWorkingFile(file);
        QVERIFY(!QFile::exists(file));
    }

    void deleteWorkingFileIsSilentWhenNothingCanBeDeleted_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "tovrel00000000.xls";
        QTest::newRow("missing folder") << "gone/tovrel1.xls";
        QTest::newRow("a folder") << "sub";
        QTest::newRow("empty text") << "";
    }

    void deleteWorkingFileIsSilentWhenNothingCanBeDeleted() {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        // Any warning at all, matched by .*, now fails the test, which is what makes the deletion
        // silent.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        // The empty row passes a null QString rather than the folder's own path.
        DeleteWorkingFile(name.isEmpty() ? QString() : folder.filePath(name));
        // Naming the folder sub must leave it in place.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("sub"))).isDir());
    }

    void deleteWorkingFileLetsPendingEventsRunFirst() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("tovrel22222222.xls"));
        makeFile(file);
        // A click waiting in the queue is handled inside the call, while the file is still there.
        bool ran = false;
        bool fileWasThere = false;
        // The queued lambda runs only when events are processed, so ran and fileWasThere prove
        // that DeleteWorkingFile handles pending events before it removes the file.
        QMetaObject::invokeMethod(
            this,
            [&] {
                ran = true;
                fileWasThere = QFile::exists(file);
            },
            Qt::QueuedConnection);
        DeleteWorkingFile(file);
        QVERIFY(ran);
        QVERIFY(fileWasThere);
        QVERIFY(!QFile::exists(file));
    }

    void forceDeleteFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("locked.xls"));
        makeFile(file);
        // Owner read permission only; ForceDeleteFile must still remove the file.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        ForceDeleteFile(file);
        QVERIFY(!QFile::exists(file));
        // Unlike DeleteWorkingFile, a second call on a file that is gone throws DescribedError.
        QVERIFY_THROWS_EXCEPTION(DescribedError, ForceDeleteFile(file));
    }

    void desktopFolder_data() {
        // Each row sets up the home folder: an optional user-dirs text, the folders to make, an
        // optional plain file, and the expected result, which is appended to the home path.
        QTest::addColumn<QByteArray>("userDirs");  // empty: no user-dirs file
        QTest::addColumn<QStringList>("folders");  // made in the home folder
        QTest::addColumn<QString>("plainFile");    // a file made in the home folder
        QTest::addColumn<QString>("expected");     // relative to the home folder
        // The user's own desktop folder, named in the user-dirs file of the configuration folder.
        QTest::newRow("named desktop folder")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n")
            << QStringList{"Schreibtisch", "Desktop"} << QString() << "/Schreibtisch/";
        // When the named folder is missing, the result is the home folder itself, even though
        // Desktop exists.
        QTest::newRow("named desktop folder missing")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n") << QStringList{"Desktop"}
            << QString() << "/";
        QTest::newRow("no user-dirs, ~/Desktop")
            << QByteArray() << QStringList{"Desktop"} << QString() << "/Desktop/";
        QTest::newRow("fresh home without a desktop folder")
            << QByteArray() << QStringList{} << QString() << "/";
        // A plain file called Desktop is not a folder, so the result falls back to the home
        // folder.
        QTest::newRow("a file named Desktop")
            << QByteArray() << QStringList{} << QStringLiteral("Desktop") << "/";
        QTest::newRow("desktop is the home folder")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << QStringList{} << QString() << "/";
    }
    void desktopFolder() {
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, folders);
        QFETCH(QString, plainFile);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Puts HOME and XDG_CONFIG_HOME back on every exit, including an early return from a
        // failed QVERIFY, so later tests see the settings from initTestCase.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        // The configuration folder must exist before user-dirs.dirs can be written into it.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("config")));
        if (!userDirs.isEmpty()) {
            QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write(userDirs);
        }
        for (const QString& folder : folders) {
            QVERIFY(QDir(home.path()).mkdir(folder));
        }
        if (!plainFile.isEmpty()) {
            QFile file(home.filePath(plainFile));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // Every expected value ends in a separator, so the result always carries a trailing slash.
        QCOMPARE(GetDesktopFolder(), home.path() + expected);
    }

    void listContainsText_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // The list holds a duplicate, so a match must not depend on the item being unique.
        const QStringList paths{QStringLiteral("/data/a.xls"), QStringLiteral("/data/B.xlsx"),
                                QStringLiteral("/data/a.xls")};
        QTest::newRow("first item") << paths << "/data/a.xls" << true;
        QTest::newRow("last distinct item") << paths << "/data/B.xlsx" << true;
        // The comparison is case-sensitive and needs the whole text, as the next two rows also
        // show.
        QTest::newRow("differs in case only") << paths << "/data/b.xlsx" << false;
        QTest::newRow("prefix is no match") << paths << "/data/a" << false;
        QTest::newRow("trailing space is no match") << paths << "/data/a.xls " << false;
        QTest::newRow("empty list") << QStringList{} << "/data/a.xls" << false;
        // An empty text finds nothing in an empty list.
        QTest::newRow("empty text in empty list") << QStringList{} << "" << false;
    }

    void listContainsText() {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(ListContainsText(items, text), expected);

        // Starts with an empty reads list, so after the call it holds exactly the indices that
        // were read.
        CountingList list{items, {}};
        QCOMPARE(ListContainsText(list, text), expected);
        // Every item is read, in order, also after a match.
        QList<int> all;
        // For n items the expected record is 0 to n-1 in order: ListContainsText reads every item
        // and does not stop at the first match.
        for (int i = 0; i < items.size(); ++i) {
            all.append(i);
        }
        QCOMPARE(list.reads, all);
    }

    void listContainsTextPassesFailuresOn() {
        // The exception from item 1 must reach the caller rather than count as a mismatch.
        QVERIFY_THROWS_EXCEPTION(DescribedError,
                                 ListContainsText(FailingList{}, QStringLiteral("item")));
    }
};

QTEST_GUILESS_MAIN(TestSharedUtilities)
#include "tst_sharedutilities.moc"
