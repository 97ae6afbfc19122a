// Links to other workbooks through the LibreOffice engine: the copy's links name the files the
// source's name, and relative ones stay relative wherever the format lets the office write them
// so. Every copy is read back by the maker's own office, from a folder other than the source's.

#include <QTemporaryDir>
#include <QtTest>

#include "RecordingProgress.h"
#include "WorkbookMaker.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"

class TestExternalLinks : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void linksNameTheSourcesFiles_data();
    void linksNameTheSourcesFiles();

  private:
    std::unique_ptr<WorkbookMaker> maker_;
    QTemporaryDir root_;
};

void TestExternalLinks::initTestCase() {
    QVERIFY(root_.isValid());
    maker_ = std::make_unique<WorkbookMaker>();
    for (const char* folder : {"books/sub", "elsewhere", "copies"}) {
        QVERIFY(QDir(root_.path()).mkpath(QLatin1String(folder)));
    }
    SheetSpec linked;
    linked.cells = {{1, 1, 5.0}};
    for (const char* ext : {"xls", "xlsx", "ods"}) {
        for (const char* name : {"books/other.", "books/sub/deep.", "elsewhere/far."}) {
            maker_->make(root_.filePath(QLatin1String(name) + QLatin1String(ext)), {linked});
        }
    }
}

void TestExternalLinks::linksNameTheSourcesFiles_data() {
    QTest::addColumn<QString>("extension");
    // How the source holds each link (see WorkbookMaker::makeLinking), with "ROOT" for the test's
    // folder; the source lies in ROOT/books.
    QTest::addColumn<QStringList>("links");
    // The file each link of the copy, saved in ROOT/copies, names.
    QTest::addColumn<QStringList>("linkedFromCopy");

    // The office writes every link of an Excel binary workbook as an absolute path: a relative
    // one cannot stay relative, so it names the file the source's names, beside the source.
    QTest::newRow("xls") << QStringLiteral("xls")
                         << QStringList{QStringLiteral("other.xls"), QStringLiteral("sub/deep.xls"),
                                        QStringLiteral("ROOT/elsewhere/far.xls"),
                                        QStringLiteral("missing.xls")}
                         << QStringList{QStringLiteral("books/other.xls"),
                                        QStringLiteral("books/sub/deep.xls"),
                                        QStringLiteral("elsewhere/far.xls"),
                                        QStringLiteral("books/missing.xls")};
    // Relative links stay as they were, so from the copy they name files beside the copy.
    QTest::newRow("xlsx")
        << QStringLiteral("xlsx")
        << QStringList{QStringLiteral("other.xlsx"), QStringLiteral("sub/deep.xlsx"),
                       QStringLiteral("../elsewhere/far.xlsx"), QStringLiteral("missing.xlsx")}
        << QStringList{QStringLiteral("copies/other.xlsx"), QStringLiteral("copies/sub/deep.xlsx"),
                       QStringLiteral("elsewhere/far.xlsx"), QStringLiteral("copies/missing.xlsx")};
    // The office writes OpenDocument links absolute.
    QTest::newRow("ods") << QStringLiteral("ods")
                         << QStringList{QStringLiteral("ROOT/books/other.ods"),
                                        QStringLiteral("ROOT/elsewhere/far.ods"),
                                        QStringLiteral("ROOT/books/missing.ods")}
                         << QStringList{QStringLiteral("books/other.ods"),
                                        QStringLiteral("elsewhere/far.ods"),
                                        QStringLiteral("books/missing.ods")};
}

void TestExternalLinks::linksNameTheSourcesFiles() {
    QFETCH(QString, extension);
    QFETCH(QStringList, links);
    QFETCH(QStringList, linkedFromCopy);
    links.replaceInStrings(QStringLiteral("ROOT"), root_.path());
    const QString source = root_.filePath(QStringLiteral("books/book.") + extension);
    SheetSpec sheet;
    sheet.filled = {{1, 1, 300, 8}};  // something to cut
    maker_->makeLinking(source, sheet, links);

    // The fixture: read where it lies, each link names the file it should.
    const auto original = maker_->read(source, links.size());
    for (int i = 0; i < links.size(); ++i) {
        const QString expected =
            QDir::isAbsolutePath(links[i])
                ? links[i]
                : QDir::cleanPath(root_.filePath(QStringLiteral("books/")) + links[i]);
        QCOMPARE(linkedFile(original.cells[0][i][0]), expected);
    }

    const QString copy = root_.filePath(QStringLiteral("copies/book-reduced.") + extension);
    {
        auto engine = makeLibreOfficeEngine();
        auto application = OpenWorkbookInExcel(*engine, source);
        RecordingProgress progress;
        ReduceWorkbook(application->workbook(1), progress);
        QVERIFY(!progress.maxima.isEmpty());  // the sheet was cut, not left as it was
        QCOMPARE(progress.left, QStringList());
        application->workbook(1).saveAs(copy);
        application->quit();
    }
    const auto reduced = maker_->read(copy, links.size());
    for (int i = 0; i < links.size(); ++i) {
        QCOMPARE(linkedFile(reduced.cells[0][i][0]), root_.filePath(linkedFromCopy[i]));
    }
}

QTEST_GUILESS_MAIN(TestExternalLinks)
#include "tst_externallinks.moc"
