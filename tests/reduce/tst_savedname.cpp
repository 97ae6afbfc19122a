/*
 * Checks savedNameFor, which keeps only the file name of a source path, puts -reduced before its
 * last dot and throws DescribedError when that file name has no dot. For example,
 * /data/q1.final.xlsx gives q1.final-reduced.xlsx.
 */
#include <QTest>

#include "reduce/SavedName.h"
#include "shell/DescribedError.h"

class TestSavedName : public QObject {
    Q_OBJECT

  private slots:
    void savedName_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one dot") << "/data/Budget.xls"
                                 << "Budget-reduced.xls";
        // Only the last dot counts, so q1.final keeps its inner dot.
        QTest::newRow("two dots") << "/data/q1.final.xlsx"
                                  << "q1.final-reduced.xlsx";
        QTest::newRow("three dots, bare name") << "a.b.c.xlsm"
                                               << "a.b.c-reduced.xlsm";
        // Dots in folder names are ignored, and the suffix keeps its case.
        QTest::newRow("dots in folders") << "/home/ann/v1.2/my.files/Book.XLSX"
                                         << "Book-reduced.XLSX";
        QTest::newRow("doubled separators") << "//server//share//Budget.xls"
                                            << "Budget-reduced.xls";
        QTest::newRow("ends in a dot") << "/data/Budget."
                                       << "Budget-reduced.";
        // A leading dot is still taken as the extension's dot, leaving an empty stem.
        QTest::newRow("hidden file") << "/data/.xlsx"
                                     << "-reduced.xlsx";
        QTest::newRow("spaces and non-ASCII") << "/data/Bücher 2021.xls"
                                              << "Bücher 2021-reduced.xls";
    }

    void savedName() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(savedNameFor(source), expected);
    }

    void noSavedNameWithoutDot_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("no dot") << "/data/Budget";
        // The dot in v1.2 belongs to a folder, not to the file name.
        QTest::newRow("dot only in a folder") << "/data/v1.2/Budget";
        // The file name after the last separator is empty, so the dot in data.d does not count.
        QTest::newRow("ends in a separator") << "/data.d/";
        QTest::newRow("empty") << "";
    }

    void noSavedNameWithoutDot() {
        QFETCH(QString, source);
        QVERIFY_THROWS_EXCEPTION(DescribedError, savedNameFor(source));
    }
};

QTEST_GUILESS_MAIN(TestSavedName)
#include "tst_savedname.moc"
