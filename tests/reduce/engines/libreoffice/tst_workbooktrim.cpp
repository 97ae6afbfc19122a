// The trim through a real LibreOffice: what it reports while it cuts (the progress bars, the
// pointer), the template format only the office takes, and what the office writes into the
// saved package. What the cut does to a workbook, for every engine, is in tst_trimtable.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "RecordingProgress.h"
#include "WorkbookMaker.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ooxml/PackageBuilder.h"
#include "support/FileDigest.h"

Q_DECLARE_METATYPE(QList<SheetSpec>)
Q_DECLARE_METATYPE(QList<RangeSpec>)

namespace {

// A part of a saved Office Open XML package, as it is stored.
QByteArray packagePart(const QString& package, const QString& part) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), package, part});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

// The largest row and column (1-based) of any <row> or <c> element of a sheet's XML.
QPair<int, int> furthestElement(const QByteArray& sheetXml) {
    int maxRow = 0;
    int maxCol = 0;
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+)([0-9]+)\""));
    for (auto it = cell.globalMatch(QString::fromUtf8(sheetXml)); it.hasNext();) {
        const auto m = it.next();
        int col = 0;
        for (const QChar ch : m.captured(1)) col = col * 26 + (ch.unicode() - 'A' + 1);
        maxCol = std::max(maxCol, col);
        maxRow = std::max(maxRow, m.captured(2).toInt());
    }
    static const QRegularExpression row(QStringLiteral("<row r=\"([0-9]+)\""));
    for (auto it = row.globalMatch(QString::fromUtf8(sheetXml)); it.hasNext();) {
        maxRow = std::max(maxRow, it.next().captured(1).toInt());
    }
    return {maxRow, maxCol};
}

QStringList rows(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list) {
        out << QString::fromLatin1(s);
    }
    return out;
}

}  // namespace

class TestWorkbookTrim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { maker_ = std::make_unique<WorkbookMaker>(); }
    void cleanupTestCase() { maker_.reset(); }

    void trimsEveryFormat_data();
    void trimsEveryFormat();
    void usedRangeAwayFromA1IsCutThroughItsEnd_data();
    void usedRangeAwayFromA1IsCutThroughItsEnd();
    void savedSheetHoldsNothingOutsideTheBlock_data();
    void savedSheetHoldsNothingOutsideTheBlock();
    void savedCopyStaysInsideExcelsGrid();
    void aSheetsOwnRowHeightIsNotWrittenRowByRow_data();
    void aSheetsOwnRowHeightIsNotWrittenRowByRow();
    void severalSheetsMoveTheOverallBar_data();
    void severalSheetsMoveTheOverallBar();

  private:
    // Reduces source into reduced through a private office; returns what the trim reported.
    RecordingProgress reduce(const QString& source, const QString& reduced);
    // Per sheet of a saved workbook, the last row and column of its used range.
    QList<QPair<int, int>> usedRangeEnds(const QString& path);

    std::unique_ptr<WorkbookMaker> maker_;
    QTemporaryDir dir_;
};

void TestWorkbookTrim::trimsEveryFormat_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QList<SheetSpec>>("sheets");
    QTest::addColumn<QList<int>>("maxima");       // ProgressBar2 maxima, row pass then column pass
    QTest::addColumn<QList<int>>("passEnds");     // ProgressBar2's value at the end of each pass
    QTest::addColumn<QStringList>("fillsAfter");  // the 6 x 6 top-left block's fills afterwards
    QTest::addColumn<QStringList>("firstRowAfter");
    QTest::addColumn<int>("notesAfter");
    QTest::addColumn<int>("shapesAfter");

    const QStringList none = rows({"......", "......", "......", "......", "......", "......"});
    for (const char* ext : {"xlsx", "xls", "ods", "xlt"}) {
        const QString e = QString::fromLatin1(ext);
        auto name = [&](const char* what) { return QByteArray(what) + " " + ext; };

        SheetSpec onlyA1;
        onlyA1.cells = {{1, 1, QStringLiteral("only")}};
        onlyA1.filled = {{1, 1, 500, 20}};
        QTest::newRow(name("A1 with formatting to T500"))
            << e << QList<SheetSpec>{onlyA1} << QList<int>{498, 18} << QList<int>{499, 19}
            << rows({"x.....", "......", "......", "......", "......", "......"})
            << QStringList{"only", "", "", "", "", ""} << 0 << 0;

        SheetSpec empty;
        empty.filled = {{3, 3, 40, 9}};
        QTest::newRow(name("colour-only sheet is untouched"))
            << e << QList<SheetSpec>{empty} << QList<int>{} << QList<int>{}
            << rows({"......", "......", "..xxxx", "..xxxx", "..xxxx", "..xxxx"})
            << QStringList{"", "", "", "", "", ""} << 0 << 0;

        SheetSpec tight;
        tight.cells = {{1, 1, 1.0},
                       {2, 1, 2.0},
                       {3, 1, QStringLiteral("=SUM(A1:A2)")},
                       {1, 3, QStringLiteral("c")},
                       {3, 3, QStringLiteral("=A3*2")}};
        QTest::newRow(name("used range ends at the last filled cell"))
            << e << QList<SheetSpec>{tight} << QList<int>{-1, -1} << QList<int>{} << none
            << QStringList{"1", "", "c", "", "", ""} << 0 << 0;

        SheetSpec emptyFormula;
        emptyFormula.cells = {{1, 1, QStringLiteral("top")}, {8, 2, QStringLiteral("=\"\"")}};
        emptyFormula.filled = {{1, 1, 20, 4}};
        QTest::newRow(name("formula giving empty text counts as filled"))
            << e << QList<SheetSpec>{emptyFormula} << QList<int>{11, 1} << QList<int>{12, 2}
            << rows({"xx....", "xx....", "xx....", "xx....", "xx....", "xx...."})
            << QStringList{"top", "", "", "", "", ""} << 0 << 0;

        SheetSpec colourBelow;
        colourBelow.cells = {{1, 1, QStringLiteral("top")}};
        colourBelow.filled = {{10, 1, 10, 1}};
        QTest::newRow(name("a colour-only cell below the data does not count"))
            << e << QList<SheetSpec>{colourBelow} << QList<int>{8, -1} << QList<int>{9} << none
            << QStringList{"top", "", "", "", "", ""} << 0 << 0;

        SheetSpec columnFormat;
        columnFormat.cells = {{1, 1, QStringLiteral("a")}, {3, 3, 3.0}};
        columnFormat.filled = {{1, 2, kToTheEnd, 2}, {1, 1, 300, 3}};
        QTest::newRow(name("a whole-column format stays on its column"))
            << e << QList<SheetSpec>{columnFormat} << QList<int>{296, -1} << QList<int>{297}
            << rows({"xxx...", "xxx...", "xxx...", ".x....", ".x....", ".x...."})
            << QStringList{"a", "", "", "", "", ""} << 0 << 0;

        SheetSpec objectsBelow;
        objectsBelow.cells = {{1, 1, 5.0}, {2, 2, QStringLiteral("=A1+1")}};
        objectsBelow.notes = {{12, 4, QStringLiteral("keep this note")}};
        objectsBelow.images = {{20, 6, 24, 7}};
        objectsBelow.filled = {{1, 1, 30, 10}};
        QTest::newRow(name("a note and a picture below the data are kept"))
            << e << QList<SheetSpec>{objectsBelow} << QList<int>{5, 2} << QList<int>{6, 3}
            << rows({"xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx"})
            << QStringList{"5", "", "", "", "", ""} << 1 << 1;
    }
}

void TestWorkbookTrim::trimsEveryFormat() {
    QFETCH(QString, extension);
    QFETCH(QList<SheetSpec>, sheets);
    QFETCH(QList<int>, maxima);
    QFETCH(QList<int>, passEnds);
    QFETCH(QStringList, fillsAfter);
    QFETCH(QStringList, firstRowAfter);
    QFETCH(int, notesAfter);
    QFETCH(int, shapesAfter);

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    const QString source = dir_.filePath(tag + QStringLiteral(".") + extension);
    const QString reduced = dir_.filePath(tag + QStringLiteral("-reduced.") + extension);
    maker_->make(source, sheets);
    const QByteArray before = fileDigest(source);
    const WorkbookMaker::Snapshot original = maker_->read(source);

    auto engine = makeLibreOfficeEngine();
    RecordingProgress progress;
    {
        auto application = OpenWorkbookInExcel(*engine, source);
        Workbook& workbook = application->workbook(application->workbookCount());
        ReduceWorkbook(workbook, progress);
        workbook.saveAs(reduced);
        application->quit();
    }

    QCOMPARE(fileDigest(source), before);
    QCOMPARE(progress.maxima, maxima);
    // Each pass ends on its full count; the bar is reset to 0 after the last sheet.
    QList<int> ends;
    for (int i = 0; i + 1 < progress.values.size(); ++i) {
        if (progress.values[i + 1] <= progress.values[i]) {
            ends << progress.values[i];
        }
    }
    QCOMPARE(ends, passEnds);
    QCOMPARE(progress.values.last(), 0);
    QCOMPARE(progress.pointers, QList<int>{11});

    const WorkbookMaker::Snapshot after = maker_->read(reduced);
    QCOMPARE(after.filter, original.filter);
    QCOMPARE(after.sheetCount, 1);
    QCOMPARE(after.fills[0], fillsAfter);
    QCOMPARE(after.cells[0][0].mid(0, 6), firstRowAfter);
    // Everything inside the kept block reads back exactly as it was.
    for (const CellSpec& c : sheets[0].cells) {
        QCOMPARE(after.cells[0][c.row - 1][c.col - 1], original.cells[0][c.row - 1][c.col - 1]);
    }
    // Notes and drawing objects all survive (the xlsx import may add a note's caption to the
    // drawing objects, so compare with the source, and with the least the sheet must hold).
    QCOMPARE(after.noteCount[0], original.noteCount[0]);
    QCOMPARE(after.shapeCount[0], original.shapeCount[0]);
    QVERIFY(after.noteCount[0] >= notesAfter);
    QVERIFY(after.shapeCount[0] >= shapesAfter);
}

RecordingProgress TestWorkbookTrim::reduce(const QString& source, const QString& reduced) {
    auto engine = makeLibreOfficeEngine();
    RecordingProgress progress;
    auto application = OpenWorkbookInExcel(*engine, source);
    Workbook& workbook = application->workbook(application->workbookCount());
    ReduceWorkbook(workbook, progress);
    workbook.saveAs(reduced);
    application->quit();
    return progress;
}

QList<QPair<int, int>> TestWorkbookTrim::usedRangeEnds(const QString& path) {
    auto engine = makeLibreOfficeEngine();
    auto application = OpenWorkbookInExcel(*engine, path);
    Workbook& workbook = application->workbook(1);
    QList<QPair<int, int>> ends;
    for (int i = 1; i <= workbook.worksheetCount(); ++i) {
        auto sheet = workbook.worksheet(i);
        ends.append({sheet->lastUsedRow(), sheet->lastUsedColumn()});
    }
    application->quit();
    return ends;
}

void TestWorkbookTrim::usedRangeAwayFromA1IsCutThroughItsEnd_data() {
    QTest::addColumn<QString>("extension");
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
    QTest::newRow("xls") << QStringLiteral("xls");
    QTest::newRow("ods") << QStringLiteral("ods");
}

void TestWorkbookTrim::usedRangeAwayFromA1IsCutThroughItsEnd() {
    // Used range B5:F40, filled block B5:D10: counting the used range's rows and columns
    // would stop short of its end.
    QFETCH(QString, extension);
    SheetSpec sheet;
    sheet.cells = {{5, 2, QStringLiteral("from B5")}, {10, 4, 4.0}};
    sheet.filled = {{5, 2, 40, 6}};
    const QString source = dir_.filePath(QStringLiteral("b5.") + extension);
    const QString reduced = dir_.filePath(QStringLiteral("b5-reduced.") + extension);
    maker_->make(source, {sheet});
    const RecordingProgress progress = reduce(source, reduced);
    QCOMPARE(progress.maxima, (QList<int>{29, 1}));
    QCOMPARE(usedRangeEnds(reduced), (QList<QPair<int, int>>{{10, 4}}));
}

void TestWorkbookTrim::savedSheetHoldsNothingOutsideTheBlock_data() {
    QTest::addColumn<QList<RangeSpec>>("filled");
    QTest::newRow("a whole-row format and a format on column XFD")
        << QList<RangeSpec>{{1, 1, 1, kToTheEnd}, {2, 16384, 50, 16384}};
    QTest::newRow("a format on row 1,048,576 and beyond the data")
        << QList<RangeSpec>{{1, 1, 3000, 6}, {1048576, 1, 1048576, 3}};
}

void TestWorkbookTrim::savedSheetHoldsNothingOutsideTheBlock() {
    // Read from the saved package itself: no row or cell element past the kept block, and
    // nothing past Excel's grid.
    QFETCH(QList<RangeSpec>, filled);
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("head")}, {5, 3, 5.0}};
    sheet.filled = filled;
    const QString source = dir_.filePath(QStringLiteral("block.xlsx"));
    const QString reduced = dir_.filePath(QStringLiteral("block-reduced.xlsx"));
    maker_->make(source, {sheet});
    reduce(source, reduced);
    const QByteArray xml = packagePart(reduced, QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(!xml.isEmpty());
    QCOMPARE(furthestElement(xml), (QPair<int, int>{5, 3}));
    QVERIFY2(xml.contains("<dimension ref=\"A1:C5\"/>"), xml.left(800).constData());
}

void TestWorkbookTrim::savedCopyStaysInsideExcelsGrid() {
    // The office's large sheets (16,777,216 rows, for content past column AMJ) must not leak
    // into the copy: rows of custom height down to the grid's last row, a format there, and
    // content in column XFD.
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("a")}, {2, 2, 2.0}, {3, 16384, QStringLiteral("far")}};
    sheet.tallRows = {{1, 1, 1048576, 1}};
    sheet.filled = {{1048576, 1, 1048576, 3}};
    const QString source = dir_.filePath(QStringLiteral("grid.xlsx"));
    const QString reduced = dir_.filePath(QStringLiteral("grid-reduced.xlsx"));
    const QString resaved = dir_.filePath(QStringLiteral("grid-resaved.xlsx"));
    maker_->make(source, {sheet});
    reduce(source, reduced);
    {
        auto engine = makeLibreOfficeEngine();
        auto application = OpenWorkbookInExcel(*engine, source);
        application->workbook(1).saveAs(resaved);
        application->quit();
    }
    const QByteArray xml = packagePart(reduced, QStringLiteral("xl/worksheets/sheet1.xml"));
    QCOMPARE(furthestElement(xml), (QPair<int, int>{3, 16384}));
    QVERIFY2(xml.contains("<dimension ref=\"A1:XFD3\"/>"), xml.left(800).constData());
    QVERIFY(QFileInfo(reduced).size() <= QFileInfo(resaved).size());
    QCOMPARE(maker_->read(reduced).cells[0][0][0], QStringLiteral("a"));
}

void TestWorkbookTrim::aSheetsOwnRowHeightIsNotWrittenRowByRow_data() {
    QTest::addColumn<QByteArray>("sheetFormat");
    // Every row of the sheet has a height of its own: the cleared rows must take it, or each
    // of the million rows past the block is written with the height it differs by.
    QTest::newRow("rows 20 pt high by default")
        << QByteArray("<sheetFormatPr defaultRowHeight=\"20\" customHeight=\"1\"/>");
    QTest::newRow("rows of the usual height")
        << QByteArray("<sheetFormatPr defaultRowHeight=\"15\"/>");
}

void TestWorkbookTrim::aSheetsOwnRowHeightIsNotWrittenRowByRow() {
    QFETCH(QByteArray, sheetFormat);
    // Values in A1:B3, a formatted cell in column C of rows 4 to 199.
    QByteArray rows;
    for (int r = 1; r <= 199; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\">" +
                (r <= 3 ? "<c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" + n +
                              "</v></c>"
                        : "<c r=\"C" + n + "\" s=\"1\"/>") +
                "</row>";
    }
    PackageBuilder b;
    b.sheets.append({QStringLiteral("S"),
                     worksheetXml(sheetFormat + "<sheetData>" + rows + "</sheetData>"),
                     {}});
    const QString source = dir_.filePath(QStringLiteral("heights.xlsx"));
    const QString reduced = dir_.filePath(QStringLiteral("heights-reduced.xlsx"));
    writeZip(source, b.entries());
    reduce(source, reduced);
    const QByteArray xml = packagePart(reduced, QStringLiteral("xl/worksheets/sheet1.xml"));
    QCOMPARE(furthestElement(xml), (QPair<int, int>{3, 2}));
    QVERIFY2(xml.contains("<dimension ref=\"A1:B3\"/>"), xml.left(800).constData());
    QVERIFY2(QFileInfo(reduced).size() < 64 * 1024,
             qPrintable(QString::number(QFileInfo(reduced).size())));
    QCOMPARE(maker_->read(reduced).cells[0][2][1], QStringLiteral("3"));
}

void TestWorkbookTrim::severalSheetsMoveTheOverallBar_data() {
    QTest::addColumn<QString>("extension");
    QTest::newRow("xlsx") << QStringLiteral("xlsx");
    QTest::newRow("ods") << QStringLiteral("ods");
}

void TestWorkbookTrim::severalSheetsMoveTheOverallBar() {
    QFETCH(QString, extension);
    QList<SheetSpec> sheets;
    for (int i = 0; i < 4; ++i) {
        SheetSpec s;
        if (i != 1) {  // the second sheet stays empty
            s.cells = {{1, 1, double(i)}};
            s.filled = {{1, 1, 10 + i, 3}};
        }
        sheets << s;
    }
    const QString source = dir_.filePath(QStringLiteral("four-sheets.") + extension);
    maker_->make(source, sheets);

    auto engine = makeLibreOfficeEngine();
    RecordingProgress progress;
    auto application = OpenWorkbookInExcel(*engine, source);
    ReduceWorkbook(application->workbook(application->workbookCount()), progress);
    application->quit();

    QCOMPARE(progress.overall, (QList<int>{25, 50, 75, 100}));
    // Three trimmed sheets (the empty one sets no maximum): rows 10, 12, 13 less row 1.
    QCOMPARE(progress.maxima, (QList<int>{8, 1, 10, 1, 11, 1}));
    QCOMPARE(progress.values.last(), 0);
}

QTEST_GUILESS_MAIN(TestWorkbookTrim)
#include "tst_workbooktrim.moc"
