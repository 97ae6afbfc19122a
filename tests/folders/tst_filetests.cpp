// File tests and listing on real folders: presence, attributes, unsafe names, wildcards and
// the order of a listing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
#include <QTest>

#include "FolderTree.h"
#include "WithoutAccessOverride.h"
#include "folders/FileAttributes.h"
#include "folders/FileListing.h"
#include "folders/FilePresence.h"
#include "folders/UnsafeNames.h"
#include "folders/Wildcard.h"

// Each test function builds its own FolderTree, so no row sees entries left behind by another.
class TestFileTests : public QObject {
    Q_OBJECT

  private slots:
    void fileIsPresent_data();
    void fileIsPresent();
    void unreadableFileIsNotPresent();
    void attributeValue_data();
    void attributeValue();
    void unsafeChars_data();
    void unsafeChars();
    void wildcard_data();
    void wildcard();
    void listFiles_data();
    void listFiles();
    void listFilesOrder();
    void listFilesNamesThatCannotBeGivenBack();
    void listFilesOfMissingFolder();

  private:
    // One folder with every kind of entry the file tests tell apart.
    static void fillSampleFolder(const FolderTree& tree);
};

// Makes one entry of each kind the tests tell apart: plain, hidden, empty and read-only files; a
// folder with a spreadsheet name; an upper-case name; a name without an extension; links to a
// file, to a folder and to nothing; and a named pipe.
void TestFileTests::fillSampleFolder(const FolderTree& tree) {
    tree.file("a.xlsx");
    tree.file(".b.xlsx");
    tree.folder("c.xlsx");
    tree.file("D.XLSX");
    tree.file("e.xls");
    tree.file("empty.xlsx", QByteArray());
    tree.file("noext");
    tree.file("readonly.xlsx");
    // Mode 0444 removes write permission only. Reading stays allowed, so the file still counts as
    // present.
    tree.chmod("readonly.xlsx", 0444);
    // Link targets are relative, so they resolve inside the root folder.
    tree.link("link.xlsx", "a.xlsx");
    tree.link("dangling.xlsx", "missing.xlsx");
    tree.link("folderlink.xlsx", "c.xlsx");
    const QByteArray fifo = tree.nativeRoot() + "pipe.xlsx";
    // Opening a FIFO for reading blocks until a writer appears. The "named pipe, not waited for"
    // row checks that FileIsPresent returns false without waiting.
    QVERIFY(::mkfifo(fifo.constData(), 0644) == 0);
}

// Only a regular file, reached directly or through a link, counts as present. A trailing slash on
// a file name makes it not present.
void TestFileTests::fileIsPresent_data() {
    QTest::addColumn<QString>("relative");  // below the sample folder; "/..." is absolute
    QTest::addColumn<bool>("present");
    QTest::newRow("file") << "a.xlsx" << true;
    QTest::newRow("hidden file") << ".b.xlsx" << true;
    QTest::newRow("empty file") << "empty.xlsx" << true;
    QTest::newRow("read-only file") << "readonly.xlsx" << true;
    QTest::newRow("link to a file") << "link.xlsx" << true;
    QTest::newRow("folder") << "c.xlsx" << false;
    QTest::newRow("folder with slash") << "c.xlsx/" << false;
    QTest::newRow("link to a folder") << "folderlink.xlsx" << false;
    QTest::newRow("dangling link") << "dangling.xlsx" << false;
    QTest::newRow("missing file") << "missing.xlsx" << false;
    QTest::newRow("file with slash") << "a.xlsx/" << false;
    QTest::newRow("named pipe, not waited for") << "pipe.xlsx" << false;
    // /dev/null exists and can be read, yet as a device it is not a file.
    QTest::newRow("device") << "/dev/null" << false;
    QTest::newRow("empty path") << "/" << false;  // replaced by "" below
}

void TestFileTests::fileIsPresent() {
    QFETCH(QString, relative);
    QFETCH(bool, present);
    FolderTree tree;
    fillSampleFolder(tree);
    // A leading slash marks an absolute path, which is used as it is, so /dev/null is not joined
    // to the root.
    QString path = relative.startsWith(u'/') ? relative : tree.root() + relative;
    // An empty relative name would give the root folder itself, so the empty path is made here
    // through its tag.
    if (QByteArray(QTest::currentDataTag()) == "empty path") {
        path.clear();
    }
    QCOMPARE(FileIsPresent(path), present);
    // Asking never creates anything.
    QCOMPARE(QFileInfo::exists(tree.root() + QStringLiteral("missing.xlsx")), false);
}

// With mode 0 and the override capabilities lowered, the file cannot be read even by root. It must
// then be neither present nor listed.
void TestFileTests::unreadableFileIsNotPresent() {
    FolderTree tree;
    tree.file("locked.xlsx");
    // Declared before noOverride, so it runs after the capabilities are raised again. It also runs
    // whichever check fails.
    auto restore = qScopeGuard([&] { tree.chmod("locked.xlsx", 0644); });
    tree.chmod("locked.xlsx", 0);
    WithoutAccessOverride noOverride;
    const QByteArray native = tree.nativeRoot() + "locked.xlsx";
    // access() would answer with the full capabilities of a root process; open() does not.
    const int probe = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    // Opening still works only if the override could not be lowered; the test is then skipped
    // rather than failed.
    if (probe >= 0) {
        ::close(probe);
        QSKIP(
            "Permission bits do not deny reading here: the process keeps a capability that "
            "overrides them and cannot be lowered.");
    }
    QVERIFY(!FileIsPresent(tree.root() + QStringLiteral("locked.xlsx")));
    // Even "*.*" leaves the unreadable file out of the listing.
    QCOMPARE(ListFiles(tree.root(), QStringLiteral("*.*")), QStringList());
}

// The rows show the value as a sum. A file gives 32 and a folder 16; hidden adds 2, read-only adds
// 1, and a link adds 1024 to what its target gives. For example, a link to a folder gives 1024 +
// 16 = 1040.
void TestFileTests::attributeValue_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("value");
    QTest::newRow("file") << "a.xlsx" << 32;
    QTest::newRow("hidden file") << ".b.xlsx" << 34;
    QTest::newRow("read-only file") << "readonly.xlsx" << 33;
    // A hidden read-only file gives 32 + 2 + 1 = 35.
    QTest::newRow("hidden read-only file") << ".ro" << 35;
    QTest::newRow("folder") << "c.xlsx" << 16;
    QTest::newRow("folder with slash") << "c.xlsx/" << 16;
    QTest::newRow("hidden folder") << ".hidden" << 18;
    // A folder with mode 0555 counts as read-only: 16 + 1 = 17.
    QTest::newRow("read-only folder") << "rodir" << 17;
    QTest::newRow("link to a file") << "link.xlsx" << 1056;
    QTest::newRow("link to a folder") << "folderlink.xlsx" << 1040;
    QTest::newRow("link to a folder, with slash") << "folderlink.xlsx/" << 1040;
    // A dangling link has no target to add to, so only 1024 remains.
    QTest::newRow("dangling link") << "dangling.xlsx" << 1024;
    // A pipe exists, so it gives 0, not the -1 of a missing path.
    QTest::newRow("named pipe") << "pipe.xlsx" << 0;
    QTest::newRow("root") << "/" << 16;
    QTest::newRow("missing") << "missing.xlsx" << -1;
}

void TestFileTests::attributeValue() {
    QFETCH(QString, relative);
    QFETCH(int, value);
    FolderTree tree;
    fillSampleFolder(tree);
    tree.file(".ro");
    tree.chmod(".ro", 0444);
    tree.folder(".hidden");
    tree.folder("rodir");
    tree.chmod("rodir", 0555);
    const QString path = relative.startsWith(u'/') ? relative : tree.root() + relative;
    // The first call reports errno through the pointer: ENOENT with -1, otherwise 0. The call
    // without the pointer must give the same value.
    int error = 0;
    QCOMPARE(FileAttributeValue(path, &error), value);
    QCOMPARE(error, value < 0 ? ENOENT : 0);
    QCOMPARE(FileAttributeValue(path), value);
}

// Rows are raw name bytes. Printable ASCII and well-formed UTF-8 are safe. Codes 1 to 31, 127 and
// 128 to 159 are unsafe, and so is any byte run that is not valid UTF-8.
void TestFileTests::unsafeChars_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("plain") << QByteArray("Quarterly Sales 2021.xlsx") << false;
    QTest::newRow("punctuation below 127") << QByteArray("a!#$%&'()+,-.;=@[]^_`{}~") << false;
    // A question mark is not counted as unsafe.
    QTest::newRow("question mark") << QByteArray("what?") << false;
    QTest::newRow("accents, en dash, euro") << u"Caf\u00e9 \u2013 \u20ac"_qs.toUtf8() << false;
    // Code 160 comes right after the unsafe run 128 to 159 and is safe again.
    QTest::newRow("no-break space 160") << QByteArray("a\xc2\xa0") << false;
    QTest::newRow("outside the basic plane") << QByteArray("\xf0\x9f\x93\x88") << false;
    QTest::newRow("code 1") << QByteArray("a\x01") << true;
    QTest::newRow("code 31") << QByteArray("\x1f") << true;
    QTest::newRow("code 127") << QByteArray("\x7f") << true;
    // Codes 128 to 159 are unsafe even when they are properly encoded as two UTF-8 bytes.
    QTest::newRow("code 128") << QByteArray("\xc2\x80") << true;
    QTest::newRow("code 159") << QByteArray("x\xc2\x9fy") << true;
    QTest::newRow("lone byte 255") << QByteArray("\xff") << true;
    // This Latin-1 byte on its own is not valid UTF-8. The same letter encoded in UTF-8 is safe.
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9") << true;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << true;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true;
    // A multi-byte sequence that the end of the name cuts short is unsafe.
    QTest::newRow("cut at the end") << QByteArray("ab\xe2\x82") << true;
}

void TestFileTests::unsafeChars() {
    QFETCH(QByteArray, name);
    QFETCH(bool, unsafe);
    QCOMPARE(HasUnsafeChars(name), unsafe);
}

// Matching ignores case, beyond ASCII too. '*' takes any run, including none, and '?' takes
// exactly one character. Every other character, brackets and dots included, matches only itself.
void TestFileTests::wildcard_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("extension prefix") << "Book.xlsx"
                                      << "*.xl*" << true;
    QTest::newRow("case of the name") << "BOOK.XLSX"
                                      << "*.xlsx" << true;
    QTest::newRow("case of the pattern") << "book.xlsx"
                                         << "*.XLSX" << true;
    QTest::newRow("case beyond ASCII") << u"\u00c4rger.txt"_qs << u"\u00e4*"_qs << true;
    QTest::newRow("longer extension is not shorter") << "book.xlsx"
                                                     << "*.xls" << false;
    QTest::newRow("shorter extension") << "book.xls"
                                       << "*.xlsx" << false;
    // "*.*" also matches a name with no dot, so it takes every file.
    QTest::newRow("star dot star takes a name without dot") << "noext"
                                                            << "*.*" << true;
    QTest::newRow("star dot star takes a hidden name") << ".hidden"
                                                       << "*.*" << true;
    QTest::newRow("star alone") << "anything.at.all"
                                << "*" << true;
    // '*' takes a leading dot as well, so hidden names get no special treatment.
    QTest::newRow("star takes the leading dot") << ".b.xlsx"
                                                << "*.xlsx" << true;
    QTest::newRow("question mark is one character") << "ab"
                                                    << "a?" << true;
    QTest::newRow("question mark is not none") << "a"
                                               << "a?" << false;
    QTest::newRow("question mark is one accented letter") << u"\u00e9t\u00e9"_qs << "?t?" << true;
    QTest::newRow("last dot counts") << "a.b.c"
                                     << "*.c" << true;
    QTest::newRow("exact name") << "Report.ods"
                                << "report.ODS" << true;
    QTest::newRow("brackets are plain") << "[a].txt"
                                        << "[a].txt" << true;
    QTest::newRow("brackets are no class") << "a.txt"
                                           << "[a].txt" << false;
    QTest::newRow("regular expression characters are plain") << "a+b.txt"
                                                             << "a+b.*" << true;
    QTest::newRow("dot is plain") << "axtxt"
                                  << "a.txt" << false;
    // An empty pattern does not match the name x.
    QTest::newRow("empty pattern") << "x"
                                   << "" << false;
    QTest::newRow("several stars") << "aXbXc"
                                   << "*X*X*" << true;
    // Ten stars and a final c that never matches. A matcher that retried every split for each star
    // would take a very long time on this row.
    QTest::newRow("many stars that fail") << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"
                                          << "*a*a*a*a*a*a*a*a*a*a*c" << false;
}

void TestFileTests::wildcard() {
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(MatchesWildcard(name, pattern), matches);
}

// A listing keeps regular files, including hidden ones and links to files, and gives bare names
// without the folder part.
void TestFileTests::listFiles_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // Pipes, dangling links, folders and links to folders are never listed.
    QTest::newRow("*.xlsx: hidden files yes, folders no")
        << "*.xlsx"
        << QStringList{".b.xlsx", "a.xlsx", "D.XLSX", "empty.xlsx", "link.xlsx", "readonly.xlsx"};
    QTest::newRow("*.xl*") << "*.xl*"
                           << QStringList{".b.xlsx",    "a.xlsx",    "D.XLSX",       "e.xls",
                                          "empty.xlsx", "link.xlsx", "readonly.xlsx"};
    QTest::newRow("*.*: every file")
        << "*.*" << QStringList{".b.xlsx",    "a.xlsx",    "D.XLSX", "e.xls",
                                "empty.xlsx", "link.xlsx", "noext",  "readonly.xlsx"};
    // Case is ignored, but the .xlsx names have a longer extension, so only e.xls matches.
    QTest::newRow("*.XLS") << "*.XLS" << QStringList{"e.xls"};
    // '?' takes one character, so only a.xlsx and D.XLSX match.
    QTest::newRow("?.xlsx") << "?.xlsx" << QStringList{"a.xlsx", "D.XLSX"};
    // c.xlsx is a folder, so it is not listed even though its name matches exactly.
    QTest::newRow("a folder's name") << "c.xlsx" << QStringList{};
    QTest::newRow("nothing matches") << "*.doc" << QStringList{};
}

void TestFileTests::listFiles() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    FolderTree tree;
    fillSampleFolder(tree);
    // A file inside the folder c.xlsx that matches every pattern, yet it is never expected, so the
    // listing must not go down into sub folders.
    tree.file("c.xlsx/inside.xlsx");
    QCOMPARE(ListFiles(tree.root(), pattern), expected);
    // The same folder given without its trailing slash must give the same list.
    QString withoutSlash = tree.root();
    withoutSlash.chop(1);
    QCOMPARE(ListFiles(withoutSlash, pattern), expected);
}

void TestFileTests::listFilesOrder() {
    // By name without regard to case, as an NTFS listing gives them; names that differ only in
    // case come in byte order.
    FolderTree tree;
    // The expected order compares upper-cased characters. "10" comes before "2" because '1' < '2'.
    // "A.txt" comes before "a.TXT" by byte order. '_' (0x5F) falls after 'Z' but ahead of '~', and
    // É comes after all ASCII.
    for (const char* name : {"b.txt", "_x.txt", "a.TXT", "A.txt", "10.txt", "2.txt", "~$b.txt",
                             "Zed.txt", "\xc3\x89t\xc3\xa9.txt"}) {
        tree.file(name);
    }
    QCOMPARE(ListFiles(tree.root(), QStringLiteral("*.txt")),
             (QStringList{"10.txt", "2.txt", "A.txt", "a.TXT", "b.txt", "Zed.txt", "_x.txt",
                          "~$b.txt", u"\u00c9t\u00e9.txt"_qs}));
}

void TestFileTests::listFilesNamesThatCannotBeGivenBack() {
    // A name that is not valid UTF-8 cannot be handed back faithfully: decoded, it would name
    // another file (here one that really exists). Control characters are carried.
    FolderTree tree;
    // 0xFF decodes to U+FFFD, which would give the same name as the next file. Only one such row
    // comes back: the file that really has that name.
    tree.file("bad\xff.xlsx");
    tree.file("bad\xef\xbf\xbd.xlsx");
    // A tab is a control code but valid UTF-8, so the name is listed as it is.
    tree.file("tab\there.xlsx");
    QCOMPARE(ListFiles(tree.root(), QStringLiteral("*.xlsx")),
             (QStringList{u"bad\ufffd.xlsx"_qs, u"tab\there.xlsx"_qs}));
}

// Both a missing folder and a path to a file give an empty list.
void TestFileTests::listFilesOfMissingFolder() {
    FolderTree tree;
    tree.file("a.xlsx");
    QCOMPARE(ListFiles(tree.root() + QStringLiteral("missing"), QStringLiteral("*.*")),
             QStringList());
    QCOMPARE(ListFiles(tree.root() + QStringLiteral("a.xlsx"), QStringLiteral("*.*")),
             QStringList());
}

// The listing and file tests need no widgets, so no GUI application is started.
QTEST_GUILESS_MAIN(TestFileTests)
#include "tst_filetests.moc"
