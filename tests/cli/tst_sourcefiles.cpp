// The files a quillmarsh-reduce command line names: files as given, folder trees by extension
// under the rules of "Add All Excel File(s) In Folder".

#include <QDir>
#include <QTest>

#include "cli/SourceFiles.h"
#include "folders/FolderTree.h"
#include "folders/WithoutAccessOverride.h"
#include "shell/FileNameBytes.h"

namespace {

// A tree with every kind of file the folder rules tell apart.
void makeTree(const FolderTree& tree) {
    tree.file("Book1.xlsx");
    tree.file("~$Book1.xlsx");  // owner lock file: never taken from a folder
    tree.file(".hidden.xls");   // plain hidden file: left out
    tree.file(".readonly.xls");
    tree.chmod(".readonly.xls", 0444);  // hidden and read-only: taken
    tree.file("budget.ODS");
    tree.file("notes.txt");
    tree.file("REPORT.XLS");
    tree.file("sub/a.xlsm");
    tree.file("sub/deeper/b.xlt");
    tree.file("sub/deeper/c.txt");
    tree.file("zeta/d.ods");
    tree.folder("sub/empty");
}

}  // namespace

class TestSourceFiles : public QObject {
    Q_OBJECT

  private slots:
    void folderTrees_data() {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QStringList>("found");
        // Folder by folder, by name inside a folder (ignoring case).
        QTest::newRow("default: xl* and ods")
            << QStringList{"xl*", "ods"}
            << QStringList{".readonly.xls", "Book1.xlsx", "budget.ODS",      "REPORT.XLS",
                           "sub/a.xlsm",    "zeta/d.ods", "sub/deeper/b.xlt"};
        QTest::newRow("one extension") << QStringList{"xlsx"} << QStringList{"Book1.xlsx"};
        QTest::newRow("every file")
            << QStringList{"*"}
            << QStringList{".readonly.xls", "Book1.xlsx",       "budget.ODS",
                           "notes.txt",     "REPORT.XLS",       "sub/a.xlsm",
                           "zeta/d.ods",    "sub/deeper/b.xlt", "sub/deeper/c.txt"};
        QTest::newRow("nothing matches") << QStringList{"docx"} << QStringList{};
    }
    void folderTrees() {
        QFETCH(QStringList, extensions);
        QFETCH(QStringList, found);
        FolderTree tree;
        makeTree(tree);
        const QString folder = tree.root().chopped(1);
        const QList<SourceFile> files = sourceFilesFrom({folder}, true, extensions);
        QStringList sources;
        for (const SourceFile& file : files) {
            sources << file.source;
            QCOMPARE(file.path, file.source);  // given as an absolute path
            QVERIFY(file.error.isEmpty());
        }
        QStringList expected;
        for (const QString& name : found) {
            expected << folder + u'/' + name;
        }
        QCOMPARE(sources, expected);
    }

    // Running again into the same place: the results of the first run are no sources.
    void earlierResultsAreNotTakenAgain_data() {
        QTest::addColumn<QString>("results");  // relative to the tree's root; ".." for above it
        QTest::addColumn<QStringList>("found");
        QTest::newRow("results folder inside the tree")
            << "out" << QStringList{"Book1.xlsx", "lonely-reduced.xlsx", "sub/a.xlsm"};
        QTest::newRow("results beside their sources")
            << "."
            << QStringList{"Book1.xlsx", "lonely-reduced.xlsx", "out/Book1-reduced.xlsx",
                           "out/x.xlsx", "sub/a.xlsm"};
        QTest::newRow("results folder above the tree")
            << ".."
            << QStringList{"Book1.xlsx", "lonely-reduced.xlsx", "out/Book1-reduced.xlsx",
                           "out/x.xlsx", "sub/a.xlsm"};
    }
    void earlierResultsAreNotTakenAgain() {
        QFETCH(QString, results);
        QFETCH(QStringList, found);
        FolderTree tree;
        tree.file("Book1.xlsx");
        tree.file("Book1-reduced.xlsx");
        tree.file("lonely-reduced.xlsx");     // no source beside it: a workbook like any other
        tree.file("out/Book1-reduced.xlsx");  // a result; a source only where "out" is not ours
        tree.file("out/x.xlsx");
        tree.file("sub/a.xlsm");
        tree.file("sub/a-reduced.xlsm");
        const QString folder = tree.root().chopped(1);
        const QList<SourceFile> files =
            sourceFilesFrom({folder}, true, {QStringLiteral("xl*")}, tree.root() + results);
        QStringList sources;
        for (const SourceFile& file : files) {
            sources << file.source.mid(folder.size() + 1);
        }
        QCOMPARE(sources, found);
    }

    // Files and folders in the order given; a file is taken whatever its name or extension.
    void argumentsInOrder() {
        FolderTree tree;
        makeTree(tree);
        QVERIFY(QDir::setCurrent(tree.root()));
        const QList<SourceFile> files = sourceFilesFrom(
            {"notes.txt", "zeta/", "~$Book1.xlsx", "sub", "missing.xls"}, true, {"ods", "xlt"});
        QStringList sources;
        QStringList paths;
        for (const SourceFile& file : files) {
            sources << file.source;
            paths << file.path;
            QVERIFY(file.error.isEmpty());
        }
        QCOMPARE(sources, (QStringList{"notes.txt", "zeta/d.ods", "~$Book1.xlsx",
                                       "sub/deeper/b.xlt", "missing.xls"}));
        const QString root = tree.root();
        QCOMPARE(paths, (QStringList{root + "notes.txt", root + "zeta/d.ods", root + "~$Book1.xlsx",
                                     root + "sub/deeper/b.xlt", root + "missing.xls"}));
    }

    // What cannot be read is reported in its place, with the reason, and counts as a failure;
    // the rest of the tree is taken as usual.
    void unreadableFoldersAndFilesAreNamed() {
        FolderTree tree;
        tree.file("a.xlsx");
        tree.file("secret.xlsx");
        tree.file("locked/inside.xlsx");
        tree.file("open/b.xlsx");
        tree.link("gone.xlsx", "nowhere.xlsx");
        tree.chmod("secret.xlsx", 0);
        tree.chmod("locked", 0);
        QVERIFY(QDir::setCurrent(tree.root()));
        QList<SourceFile> files;
        {
            WithoutAccessOverride asAnyUser;
            files = sourceFilesFrom({"."}, true, {"xlsx"});
        }
        tree.chmod("locked", 0755);
        QStringList found;
        for (const SourceFile& file : files) {
            found << file.source + u'|' + file.error;
        }
        QCOMPARE(found, (QStringList{
                            "./a.xlsx|",
                            "./gone.xlsx|./gone.xlsx could not be read: No such file or directory",
                            "./secret.xlsx|./secret.xlsx could not be read: Permission denied",
                            "./locked/|The folder ./locked/ could not be read: Permission denied",
                            "./open/b.xlsx|"}));
    }

    // Names are bytes: those that are not UTF-8 are found and reach the file by its own bytes.
    void namesThatAreNotUtf8AreTaken() {
        FolderTree tree;
        tree.file("caf\xe9.xlsx");
        tree.file("d\xe9p/b\xff.xlsx");
        const QString folder = tree.root().chopped(1);
        const QList<SourceFile> files = sourceFilesFrom({folder}, true, {"xlsx"});
        QCOMPARE(files.size(), 2);
        const QByteArray root = tree.nativeRoot();
        QCOMPARE(fileNameBytes(files[0].path), root + "caf\xe9.xlsx");
        QCOMPARE(fileNameBytes(files[1].path), root + "d\xe9p/b\xff.xlsx");
        QCOMPARE(fileNameBytes(files[1].source), root + "d\xe9p/b\xff.xlsx");
        QVERIFY(files[0].error.isEmpty() && files[1].error.isEmpty());
    }

    void folderWithoutRecursive() {
        FolderTree tree;
        makeTree(tree);
        QVERIFY(QDir::setCurrent(tree.root()));
        const QList<SourceFile> files =
            sourceFilesFrom({"sub", "Book1.xlsx"}, false, {"xl*", "ods"});
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].source, QStringLiteral("sub"));
        QCOMPARE(files[0].error,
                 QStringLiteral("sub is a folder; --recursive takes the workbooks in it."));
        QCOMPARE(files[1].source, QStringLiteral("Book1.xlsx"));
        QVERIFY(files[1].error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSourceFiles)
#include "tst_sourcefiles.moc"
