// The folder-tree scan on real trees: order, unsafe names, links, denied and vanishing folders.

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "FolderTree.h"
#include "WithoutAccessOverride.h"
#include "folders/FolderScan.h"
#include "support/FakeShellDialogs.h"

namespace {

// The scan's error report carries this tag right after a line break; vanishingFolderNeverEscapes
// checks that each box holds it, followed by "at line ".
const QString kScanTag =
    QStringLiteral("in DavrinTitle2021/08/31.AddFolder.GetSubDirectories2016 ");

// Every entry of `part` appears in `whole`, in the same order.
bool isOrderedSubList(const QStringList& part, const QStringList& whole) {
    // Each search starts one past the last match, which keeps the order and lets every entry of
    // whole match at most once. For example, part {a,c} in whole {a,b,c} finds a at 0, then c from
    // 1 at 2, so the result is true; part {c,a} fails because no a is found from 3 on.
    qsizetype at = 0;
    for (const QString& entry : part) {
        at = whole.indexOf(entry, at);
        if (at < 0) {
            return false;
        }
        ++at;
    }
    return true;
}

bool opensAsFolder(const QString& path) {
    // The real opendir call is tried instead of reading permission bits, because a process holding
    // an access-override capability can list a folder of mode 0. The handle is closed at once, and
    // only whether it opened matters.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return dir != nullptr;
}

}  // namespace

// Each test builds a FolderTree on disk, seeds the list with start entries and lets
// GetSubDirectories2016 append the folders it finds. FakeShellDialogs only collects message boxes,
// which most cases require to stay empty.
class TestFolderScan : public QObject {
    Q_OBJECT

  private slots:
    void levelByLevel_data();
    void levelByLevel();
    void firstLevelOnly();
    void severalStartFolders();
    void startEntriesThatAreNoFolders();
    void rootFolder();
    void longNames();
    void unsafeNamesSkippedWithTheirTree_data();
    void unsafeNamesSkippedWithTheirTree();
    void symbolicLinks_data();
    void symbolicLinks();
    void deniedFolderDropped();
    void vanishingFolderNeverEscapes();
    void eventLoopRunsDuringScan();
};

void TestFolderScan::levelByLevel_data() {
    QTest::addColumn<QStringList>("folders");   // made below the root
    QTest::addColumn<QStringList>("files");     // made below the root, never listed
    QTest::addColumn<QStringList>("expected");  // relative to the root, "" is the root

    // A root without subfolders yields only itself; files never enter the list.
    QTest::newRow("no subfolders") << QStringList{} << QStringList{"a.xlsx"} << QStringList{""};
    // Breadth first: every first-level folder comes before any second-level one, and files at any
    // depth are left out.
    QTest::newRow("two levels, level by level")
        << QStringList{"A/A1", "A/A2", "B/B1"} << QStringList{"A/book.xls", "B/B1/c.xlsx"}
        << QStringList{"", "A", "B", "A/A1", "A/A2", "B/B1"};
    QTest::newRow("deep on one side") << QStringList{"A/x/y/z", "B"} << QStringList{}
                                      << QStringList{"", "A", "B", "A/x", "A/x/y", "A/x/y/z"};
    // Siblings sort without regard to letter case, so "Alpha" precedes "beta" and "Delta" precedes
    // "gamma", although plain code-point order would put all capitals first.
    QTest::newRow("letter case ignored in order")
        << QStringList{"beta/inner", "Alpha", "gamma", "Delta"} << QStringList{}
        << QStringList{"", "Alpha", "beta", "Delta", "gamma", "beta/inner"};
    // Digits sort before letters and the underscore after them, unlike plain ASCII order, where
    // '_' falls between 'A' and 'b'.
    QTest::newRow("punctuation placed as in an NTFS listing")
        << QStringList{"_under", "b", "A", "1one"} << QStringList{}
        << QStringList{"", "1one", "A", "b", "_under"};
    // Names starting with a dot get no special treatment: they are listed and entered like any
    // other.
    QTest::newRow("hidden folders entered")
        << QStringList{".hidden/inner", "shown"} << QStringList{".hidden/inner/h.xlsx"}
        << QStringList{"", ".hidden", "shown", ".hidden/inner"};
    // '?', '*', a dash outside ASCII and accented letters are kept when the name is valid text,
    // and they sort by the same case-blind rule.
    QTest::newRow("names the file system carries are taken")
        << QStringList{"what?", "a \u2013 b", "Caf\u00e9", "star*", "sp ace"} << QStringList{}
        << QStringList{"", "a \u2013 b", "Caf\u00e9", "sp ace", "star*", "what?"};
}

void TestFolderScan::levelByLevel() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    FolderTree tree;
    for (const QString& f : folders) {
        tree.folder(f.toUtf8());
    }
    for (const QString& f : files) {
        tree.file(f.toUtf8());
    }

    FakeShellDialogs dialogs;
    // The root alone seeds the list. tree.root() ends in a separator, matching how tree.folders
    // maps "" to the root.
    QStringList list{tree.root()};
    // true asks for every depth; firstLevelOnly passes false.
    GetSubDirectories2016(dialogs, list, true);

    // The start entry stays first, and each found folder is appended after it with a trailing
    // separator.
    QCOMPARE(list, tree.folders(expected));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestFolderScan::firstLevelOnly() {
    FolderTree tree;
    tree.folder("A/A1/A11");
    tree.folder("B");
    FakeShellDialogs dialogs;
    QStringList list{tree.root()};
    // With false, only the direct children of the start folder are added; A1 and A11 below A are
    // not.
    GetSubDirectories2016(dialogs, list, false);
    QCOMPARE(list, tree.folders({"", "A", "B"}));
}

void TestFolderScan::severalStartFolders() {
    // Each level of every start folder comes before the next level of any of them.
    FolderTree tree;
    tree.folder("one/x/deep");
    tree.folder("two/y");
    tree.folder("two/z");
    FakeShellDialogs dialogs;
    // "two" is given before "one", and each level keeps that order: two's children come before
    // one's.
    QStringList list = tree.folders({"two", "one"});
    GetSubDirectories2016(dialogs, list, true);
    QCOMPARE(list, tree.folders({"two", "one", "two/y", "two/z", "one/x", "one/x/deep"}));
}

void TestFolderScan::startEntriesThatAreNoFolders() {
    // Whatever the caller put into the list stays there; only folders are listed.
    FolderTree tree;
    tree.file("plain.xlsx");
    tree.folder("real/sub");
    FakeShellDialogs dialogs;
    const QString file = tree.root() + QStringLiteral("plain.xlsx");
    const QString missing = tree.root() + QStringLiteral("missing/");
    // A file, a missing path, a real folder and an empty string: none of them is removed or moved,
    // and only the real folder adds a child.
    QStringList list{file, missing, tree.root() + QStringLiteral("real/"), QString()};
    GetSubDirectories2016(dialogs, list, true);
    QCOMPARE(list, (QStringList{file, missing, tree.root() + QStringLiteral("real/"), QString(),
                                tree.root() + QStringLiteral("real/sub/")}));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestFolderScan::rootFolder() {
    // The root keeps its single "/": its subfolders are "/usr/", never "//usr/".
    FakeShellDialogs dialogs;
    // Appending child names to the root must not double its separator.
    QStringList list{QStringLiteral("/")};
    GetSubDirectories2016(dialogs, list, false);
    // The host's own /usr and /tmp serve as known children of the root.
    QCOMPARE(list.first(), QStringLiteral("/"));
    QVERIFY(list.contains(QStringLiteral("/usr/")));
    QVERIFY(list.contains(QStringLiteral("/tmp/")));
    for (const QString& entry : list) {
        QVERIFY2(!entry.startsWith(QLatin1String("//")), qPrintable(entry));
    }
}

void TestFolderScan::longNames() {
    // Names up to the platform's 255 bytes, in paths far longer than Windows' 260 characters.
    FolderTree tree;
    // 255 one-byte characters fill the usual per-name byte limit exactly.
    const QByteArray longest(255, 'n');
    // 127 two-byte characters give 254 bytes, and one 'e' makes 255, so a name of only 128
    // characters reaches the same limit.
    const QByteArray accented = QString(127, QChar(0x00e9)).toUtf8() + 'e';  // 255 bytes
    tree.folder(longest + '/' + accented + '/' + longest);
    FakeShellDialogs dialogs;
    QStringList list{tree.root()};
    GetSubDirectories2016(dialogs, list, true);
    const QString a = QString::fromUtf8(longest);
    const QString b = QString::fromUtf8(accented);
    QCOMPARE(list, tree.folders({"", a, a + '/' + b, a + '/' + b + '/' + a}));
    // Three names of 255 bytes below the root take the encoded path well past 260 bytes, so the
    // scan must not cap path length.
    QVERIFY(QFile::encodeName(list.last()).size() > 260);
}

void TestFolderScan::unsafeNamesSkippedWithTheirTree_data() {
    // Each name either is not valid UTF-8 or holds a control character. Such a folder, and
    // everything below it, must be skipped without a box.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("control character 1") << QByteArray("ctl\x01name");
    QTest::newRow("tab") << QByteArray("tab\there");
    QTest::newRow("line feed") << QByteArray("two\nlines");
    QTest::newRow("delete 127") << QByteArray("del\x7f");
    QTest::newRow("C1 control 150") << QByteArray("dash\xc2\x96");
    QTest::newRow("invalid byte") << QByteArray("bad\xff");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9");
    // Overlong and truncated sequences are invalid UTF-8 even though they start like real
    // characters.
    QTest::newRow("overlong encoding") << QByteArray("slash\xc0\xaf");
    QTest::newRow("cut sequence") << QByteArray("cut\xe2\x82");
}

void TestFolderScan::unsafeNamesSkippedWithTheirTree() {
    QFETCH(QByteArray, name);
    FolderTree tree;
    // The bad folder gets an inner child, so the test shows that its whole subtree is skipped, not
    // just the folder itself.
    tree.folder(name + "/inner");
    tree.folder("safe/inner");
    FakeShellDialogs dialogs;
    QStringList list{tree.root()};
    GetSubDirectories2016(dialogs, list, true);
    // Only the safe branch is listed.
    QCOMPARE(list, tree.folders({"", "safe", "safe/inner"}));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestFolderScan::symbolicLinks_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("links");  // "name=target" pairs, relative to the root
    QTest::addColumn<QStringList>("expected");

    // A link to a folder is listed as a folder of its own. A link leading back into folders the
    // scan has already reached is not entered, so a self-link adds one entry and no loop.
    QTest::newRow("link to its own folder")
        << QStringList{"A"} << QStringList{"A/self=."} << QStringList{"", "A", "A/self"};
    QTest::newRow("link back to the root from below")
        << QStringList{"A/B"} << QStringList{"A/B/up=../.."}
        << QStringList{"", "A", "A/B", "A/B/up"};
    QTest::newRow("two folders linking to each other")
        << QStringList{"a", "b"} << QStringList{"a/toB=../b", "b/toA=../a"}
        << QStringList{"", "a", "b", "a/toB", "b/toA"};
    // Here the scan starts at "tree". The link's target lies outside it and has not been scanned,
    // so the link is entered and the target's inner folder is listed through it.
    QTest::newRow("link to a folder outside is entered")
        << QStringList{"tree", "outside/inner"} << QStringList{"tree/out=../outside"}
        << QStringList{"tree", "tree/out", "tree/out/inner"};
    // A link to nothing and a link to a file fail the folder test and are left out entirely.
    QTest::newRow("dangling link and link to a file are no folders")
        << QStringList{"A"} << QStringList{"gone=nowhere", "file=A/../f"} << QStringList{"", "A"};
}

void TestFolderScan::symbolicLinks() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, links);
    QFETCH(QStringList, expected);
    FolderTree tree;
    for (const QString& f : folders) {
        tree.folder(f.toUtf8());
    }
    // This file is what the "file=A/../f" link points at.
    tree.file("f");
    for (const QString& l : links) {
        const QStringList parts = l.split(u'=');
        tree.link(parts[0].toUtf8(), parts[1].toUtf8());
    }
    FakeShellDialogs dialogs;
    // The first expected entry is where the scan starts.
    QStringList list = tree.folders({expected.first()});
    GetSubDirectories2016(dialogs, list, true);
    QCOMPARE(list, tree.folders(expected));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestFolderScan::deniedFolderDropped() {
    FolderTree tree;
    tree.folder("R/denied/hidden-inside");
    tree.folder("R/open/inner");
    tree.folder("start-denied/sub");
    // The guard gives back the folders' rights on every way out of the test, including a failed
    // check that returns early.
    auto restore = qScopeGuard([&] {
        tree.chmod("R/denied", 0755);
        tree.chmod("start-denied", 0755);
    });
    // Mode 0 takes listing and entry away from the owner as well.
    tree.chmod("R/denied", 0);
    tree.chmod("start-denied", 0);

    // This object lives until the test ends; the probe below then tells whether denial can be
    // observed at all on this host.
    WithoutAccessOverride noOverride;
    if (opensAsFolder(tree.root() + QStringLiteral("R/denied"))) {
        QSKIP(
            "Permission bits do not deny listing here: the process keeps a capability that "
            "overrides them and cannot be lowered.");
    }

    FakeShellDialogs dialogs;
    QStringList list = tree.folders({"R"});
    GetSubDirectories2016(dialogs, list, true);
    // The denied folder is dropped along with the folder inside it, while its open sibling and
    // that sibling's child stay.
    QCOMPARE(list, tree.folders({"R", "R/open", "R/open/inner"}));

    // A start folder that cannot be listed leaves the list, so no files of it are looked for.
    const QString open = tree.root() + QStringLiteral("R/open/");
    const QString denied = tree.root() + QStringLiteral("start-denied/");
    // The denied start folder comes first. Its own entry disappears, unlike the non-folder start
    // entries kept in startEntriesThatAreNoFolders.
    list = QStringList{denied, open};
    GetSubDirectories2016(dialogs, list, true);
    QCOMPARE(list, (QStringList{open, open + QStringLiteral("inner/")}));
    QVERIFY(dialogs.boxes.isEmpty());
}

void TestFolderScan::vanishingFolderNeverEscapes() {
    // A folder removed while the scan lets the event loop run may go unseen, be dropped, or be
    // reported in the error box; whichever, the scan ends normally and keeps the rest.
    const QStringList all{"", "A", "B", "C", "A/A1", "B/B1", "B/B1/B11"};
    const QStringList kept{"", "A", "C", "A/A1"};

    // Builds a fresh tree for each run and removes B on the tick numbered firing; -1 never
    // matches, which gives an undisturbed run. firings counts how often the scan let the event
    // loop run.
    auto scanRemovingBAt = [&](int firing, FakeShellDialogs& dialogs, int& firings) {
        FolderTree tree;
        tree.folder("A/A1");
        tree.folder("B/B1/B11");
        tree.folder("C");
        firings = 0;
        QTimer timer;
        // A zero interval fires whenever the scan processes events, so each firing marks one yield
        // of the scan.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (++firings == firing) {
                QDir(tree.root() + QStringLiteral("B")).removeRecursively();
            }
        });
        timer.start();
        QStringList list{tree.root()};
        GetSubDirectories2016(dialogs, list, true);
        timer.stop();
        return std::make_pair(list, tree.folders(all));
    };

    FakeShellDialogs quiet;
    int yields = 0;
    // The undisturbed run counts the yields, which bound the firings tried below. It must yield at
    // least once, or no removal could happen mid-scan.
    const auto [untouched, full] = scanRemovingBAt(-1, quiet, yields);
    QCOMPARE(untouched.size(), full.size());
    QVERIFY(yields > 0);

    bool reported = false;
    // Removal is tried at each yield point in turn, so every moment the scan hands control back is
    // covered once.
    for (int firing = 1; firing <= yields; ++firing) {
        FakeShellDialogs dialogs;
        int firings = 0;
        const auto [list, expectedAll] = scanRemovingBAt(firing, dialogs, firings);
        const QString where = QStringLiteral("removed at firing %1").arg(firing);
        // Whatever is listed must appear in the full tree in the same order: dropping B's entries
        // is allowed, but inventing or reordering entries is not.
        QVERIFY2(isOrderedSubList(list, expectedAll), qPrintable(where));
        for (const QString& k : kept) {
            // expectedAll.first() is the root with its separator, so "" maps to the root itself
            // and "A" to the root plus "A/".
            const QString path = expectedAll.first() + (k.isEmpty() ? k : k + u'/');
            QVERIFY2(list.contains(path), qPrintable(where + QStringLiteral(": ") + path));
        }
        // Boxes are optional for any single firing, but each one must be the standard error report
        // carrying the scan's tag.
        for (const FakeShellDialogs::Box& box : dialogs.boxes) {
            reported = true;
            QCOMPARE(box.title, QStringLiteral("Application Error"));
            QCOMPARE(box.icon, MessageIcon::Exclamation);
            QVERIFY2(
                box.text.contains(QStringLiteral("\r\n") + kScanTag + QStringLiteral("at line ")),
                qPrintable(box.text));
        }
    }
    // Some removal falls between a folder's test and the reading of its attributes.
    QVERIFY(reported);
}

void TestFolderScan::eventLoopRunsDuringScan() {
    FolderTree tree;
    tree.folder("A");
    bool ran = false;
    // A zero timer has to fire during the scan, because nothing else runs the event loop before
    // the check.
    QTimer::singleShot(0, [&] { ran = true; });
    FakeShellDialogs dialogs;
    QStringList list{tree.root()};
    GetSubDirectories2016(dialogs, list, true);
    QVERIFY(ran);
}

QTEST_GUILESS_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
