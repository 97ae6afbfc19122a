// The files the program is started with: what the command line may name, and the rows they
// become.

#include <QTest>
#include <QTreeWidget>

#include "filelist/AddFiles.h"
#include "filelist/FileList.h"
#include "filelist/StartFiles.h"
#include "support/FakeShellDialogs.h"

class TestStartFiles : public QObject {
    Q_OBJECT

  private slots:
    // Each row lists the arguments, the absolute paths kept and the arguments refused. arguments()
    // passes /home/me as the working folder.
    void arguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("absolute path")
            << QStringList{"/data/Book1.xls"} << QStringList{"/data/Book1.xls"} << QStringList{};
        // Relative names are joined to /home/me and tidied. For example, /home/me + ../up/b.xlsx
        // loses "me" and becomes /home/up/b.xlsx, and ./sub//c.ods drops the "./" and the doubled
        // slash.
        QTest::newRow("relative paths, tidied")
            << QStringList{"Book1.xls", "../up/b.xlsx", "./sub//c.ods"}
            << QStringList{"/home/me/Book1.xls", "/home/up/b.xlsx", "/home/me/sub/c.ods"}
            << QStringList{};
        // The %20 and the UTF-8 percent escapes are decoded into the plain characters of a local
        // path.
        QTest::newRow("file URIs, percent-encoded")
            << QStringList{"file:///data/My%20Book.xlsx",
                           QStringLiteral("file:///d%C3%A4t%C3%A4/%C3%9F.xls")}
            << QStringList{"/data/My Book.xlsx", QStringLiteral("/dätä/ß.xls")} << QStringList{};
        // The localhost host counts as this machine, so this URI still gives a local path.
        QTest::newRow("file URI of localhost") << QStringList{"file://localhost/data/a.xls"}
                                               << QStringList{"/data/a.xls"} << QStringList{};
        // A file manager hands over what it cannot map to a local path as a URI.
        QTest::newRow("remote URIs are refused, the rest kept in order")
            << QStringList{"sftp://host/a.xls", "/data/b.xls", "file://server/c.xls",
                           "https://example.org/d.xlsx"}
            << QStringList{"/data/b.xls"}
            << QStringList{"sftp://host/a.xls", "file://server/c.xls",
                           "https://example.org/d.xlsx"};
        // A colon alone does not make a URI.
        QTest::newRow("colon in a name")
            << QStringList{"Q1: sales.xlsx", "c:report.xls"}
            << QStringList{"/home/me/Q1: sales.xlsx", "/home/me/c:report.xls"} << QStringList{};
        QTest::newRow("non-ASCII path")
            << QStringList{QStringLiteral("Ünï é.xlsx")}
            << QStringList{QStringLiteral("/home/me/Ünï é.xlsx")} << QStringList{};
    }
    void arguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, refused);
        // The working folder is passed in rather than read from the process, so relative rows give
        // fixed results on any machine.
        const StartFiles files = startFilesFrom(arguments, QStringLiteral("/home/me"));
        QCOMPARE(files.paths, paths);
        QCOMPARE(files.refused, refused);
    }

    // The rows are those of "Add Excel File(s)", with no dialog in between, so the dialog's
    // size limit does not apply either.
    void rowsAsAddExcelFiles_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("one") << QStringList{"/data/a.xls"} << QStringList{"/data/a.xls"};
        // Duplicates are kept: the same path given twice gives two rows, in the order given.
        QTest::newRow("several in the root, one twice")
            << QStringList{"/a.xls", "/b.ods", "/a.xls"}
            << QStringList{"/a.xls", "/b.ods", "/a.xls"};
        QTest::newRow("several folders") << QStringList{"/data/x/a.xls", "/other/b.xlsx"}
                                         << QStringList{"/data/x/a.xls", "/other/b.xlsx"};
        // 400 names of about 103 characters each, roughly 41,000 characters in all.
        QStringList many;
        for (int i = 0; i < 400; ++i) {
            many.append(
                QStringLiteral("/data/%1.xlsx").arg(QString(90, u'x') + QString::number(i)));
        }
        QTest::newRow("more than the dialog could answer") << many << many;
    }
    void rowsAsAddExcelFiles() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, rows);
        QTreeWidget view;
        view.setColumnCount(1);
        FileList list(&view);
        FakeShellDialogs dialogs;
        // Paths go straight to AddChosenFiles, so no file dialog is involved.
        AddChosenFiles(list, dialogs, paths);
        QCOMPARE(list.texts(), rows);
        // Not even the 400-path row shows a message box.
        QVERIFY(dialogs.boxes.isEmpty());
    }
};

QTEST_MAIN(TestStartFiles)
#include "tst_startfiles.moc"
