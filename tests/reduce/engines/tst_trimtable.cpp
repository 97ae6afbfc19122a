// One table of what the cut does, held against every engine of the build in every format it
// is meant for. The workbooks are made by a real LibreOffice and the copies read back by it, so
// no engine judges its own output.

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "RecordingProgress.h"
#include "WorkbookMaker.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ods/OdsEngine.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/engines/xls/XlsEngine.h"
#include "support/FileDigest.h"

namespace {

// Every engine of the build. One added here is held to the whole table at once.
struct EngineEntry {
    const char* label;
    std::unique_ptr<SpreadsheetEngine> (*make)();
};

const EngineEntry kEngines[] = {
    {"OOXML", [] { return makeOoxmlEngine(); }},
    {"OpenDocument", [] { return makeOdsEngine(); }},
    {"Excel 97-2003", [] { return makeXlsEngine(); }},
    {"LibreOffice", [] { return makeLibreOfficeEngine(); }},
};

const char* const kFormats[] = {"xlsx", "xlsm", "xltx", "xls", "xlt", "ods", "ots"};

// One cell of the copy: its formula (or value as typed) and the text it shows. Sheets and
// cells are numbered from 1.
struct CellExpect {
    int sheet;
    int row;
    int col;
    QString formula;
    QString shown;
};

using Ends = QList<QPair<int, int>>;

// An engine that does not do what the table says, on purpose or by a known fault.
struct Difference {
    const char* engine;
    QString reason;
    QStringList checks;  // the comparisons that differ: "fills", "used range", "left uncut"
};

// One case: the workbook, and what its copy must read like whichever engine cut it.
struct TrimCase {
    QList<SheetSpec> sheets;
    QList<NameSpec> names;
    int probe = 30;            // the block of cells read back from every sheet
    Ends usedBefore;           // the source's used range per sheet: the surplus is really there
    QList<QStringList> fills;  // the copy's top-left 6 x 6 per sheet, "x" for a fill
    QList<CellExpect> cells;
    QStringList workbookNames;
    QList<QStringList> chartRanges;  // per sheet, 0-based "row1:col1-row2:col2"
    QList<int> notes;                // per sheet
    QList<int> leastShapes;          // per sheet; an import may add a note's caption to the objects
    Ends usedAfter;
    QStringList leftUncut;  // sheets reported left as they are
    // Links to other workbooks in column A of the only sheet, relative to the source's folder
    // (held as WorkbookMaker::makeLinking writes them), and the file each must name in the copy,
    // saved beside the source.
    QStringList links;
    QStringList linkedFiles;
    QList<Difference> differences;
};

}  // namespace

Q_DECLARE_METATYPE(TrimCase)

namespace {

QStringList rows(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list) {
        out << QString::fromLatin1(s);
    }
    return out;
}

const QStringList kPlain = rows({"......", "......", "......", "......", "......", "......"});

bool isXls(const QString& extension) {
    return extension == QLatin1String("xls") || extension == QLatin1String("xlt");
}
bool isOds(const QString& extension) {
    return extension == QLatin1String("ods") || extension == QLatin1String("ots");
}

TrimCase formattingFarPastTheData(const QString&) {
    TrimCase t;
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("only")}};
    sheet.filled = {{1, 1, 500, 20}};
    t.sheets = {sheet};
    t.usedBefore = {{500, 20}};
    t.fills = {rows({"x.....", "......", "......", "......", "......", "......"})};
    t.cells = {{1, 1, 1, "only", "only"}, {1, 1, 2, "", ""}, {1, 2, 1, "", ""}};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{1, 1}};
    return t;
}

TrimCase fillsAtTheSheetsEdges(const QString& extension) {
    // The commonest bloat at its extreme: fills on the grid's last column and far below data in
    // A1:H50. The Excel 97 grid ends at column IV. Saving in the Excel formats, the office
    // writes no formatting more than 1,000 rows below a sheet's last content, so only the
    // OpenDocument workbook can carry a fill on row 1,048,576.
    const int farRow = isOds(extension) ? 1048576 : 1050;
    const int lastCol = isXls(extension) ? 256 : 16384;
    TrimCase t;
    SheetSpec sheet;
    sheet.cells = {{1, 1, 1.0}, {50, 8, QStringLiteral("=A1+1")}};
    sheet.filled = {{1, 1, 3, 3}, {farRow, 1, farRow, 8}, {1, lastCol, 50, lastCol}};
    t.sheets = {sheet};
    t.probe = 50;
    t.usedBefore = {{farRow, lastCol}};
    t.fills = {rows({"xxx...", "xxx...", "xxx...", "......", "......", "......"})};
    t.cells = {{1, 1, 1, "1", "1"}, {1, 50, 8, "=A1+1", "2"}};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{50, 8}};
    return t;
}

TrimCase colourOnlySheet(const QString&) {
    TrimCase t;
    SheetSpec sheet;
    sheet.filled = {{3, 3, 40, 9}};
    t.sheets = {sheet};
    t.usedBefore = {{40, 9}};
    t.fills = {rows({"......", "......", "..xxxx", "..xxxx", "..xxxx", "..xxxx"})};
    t.cells = {{1, 1, 1, "", ""}, {1, 3, 3, "", ""}};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{40, 9}};
    return t;
}

TrimCase emptyTextFormula(const QString&) {
    TrimCase t;
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("top")}, {8, 2, QStringLiteral("=\"\"")}};
    sheet.filled = {{1, 1, 20, 4}};
    t.sheets = {sheet};
    t.usedBefore = {{20, 4}};
    t.fills = {rows({"xx....", "xx....", "xx....", "xx....", "xx....", "xx...."})};
    t.cells = {{1, 1, 1, "top", "top"}, {1, 8, 2, "=\"\"", ""}};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{8, 2}};
    return t;
}

TrimCase wholeColumnFormat(const QString&) {
    // Column B is formatted as a whole: a row past the data still shows it, and it does not
    // make the used range reach the grid's end.
    TrimCase t;
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("a")}, {3, 3, 3.0}};
    sheet.filled = {{1, 2, kToTheEnd, 2}, {1, 1, 300, 3}};
    t.sheets = {sheet};
    t.usedBefore = {{300, 3}};
    t.fills = {rows({"xxx...", "xxx...", "xxx...", ".x....", ".x....", ".x...."})};
    t.cells = {{1, 1, 1, "a", "a"}, {1, 3, 3, "3", "3"}};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{3, 3}};
    return t;
}

TrimCase wholeLinesPastTheData(const QString& extension) {
    // Rows 5 to 8 formatted across the whole sheet and column F down to its end, both past the
    // data in A1:C3: they go with the rows and columns they are on.
    TrimCase t;
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("a")}, {3, 3, 3.0}};
    sheet.filled = {{5, 1, 8, kToTheEnd}, {1, 6, kToTheEnd, 6}};
    t.sheets = {sheet};
    // As the office reads the source: an Office Open XML workbook in its large sheets, where
    // column F ends at the file's last row, not the sheet's; the rows' format split around
    // column F reaches the last column.
    t.usedBefore = {isXls(extension)   ? QPair<int, int>{1048576, 16384}
                    : isOds(extension) ? QPair<int, int>{8, 16384}
                                       : QPair<int, int>{16777216, 6}};
    t.fills = {kPlain};
    t.cells = {{1, 1, 1, "a", "a"}, {1, 3, 3, "3", "3"}};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{3, 3}};
    return t;
}

TrimCase noteAndPictureBelow(const QString&) {
    // A note at D12 and a picture over F20:G24 count as filled: the block runs to G24.
    TrimCase t;
    SheetSpec sheet;
    sheet.cells = {{1, 1, 5.0}, {2, 2, QStringLiteral("=A1+1")}};
    sheet.notes = {{12, 4, QStringLiteral("keep this note")}};
    sheet.images = {{20, 6, 24, 7}};
    sheet.filled = {{1, 1, 30, 10}};
    t.sheets = {sheet};
    t.usedBefore = {{30, 10}};
    t.fills = {rows({"xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx"})};
    t.cells = {{1, 1, 1, "5", "5"}, {1, 2, 2, "=A1+1", "6"}};
    t.chartRanges = {{}};
    t.notes = {1};
    t.leastShapes = {1};
    t.usedAfter = {{24, 7}};
    return t;
}

TrimCase referencesIntoTheCut(const QString& extension) {
    // Totals, a name and a chart that reach into rows the author reserved, through and past the
    // formatted ones: the cut makes those rows plain again, and every reference reads exactly
    // as the author wrote it.
    const QString farCell = isXls(extension) ? QStringLiteral("A60000") : QStringLiteral("A70000");
    TrimCase t;
    SheetSpec data;
    data.name = QStringLiteral("Data");
    data.cells = {{1, 1, QStringLiteral("Amount")},
                  {1, 2, QStringLiteral("=SUM(A2:A65536)")},
                  {2, 2, QStringLiteral("=COUNT(A2:A65536)")},
                  {1, 3, QStringLiteral("=") + farCell},
                  {3, 2, QStringLiteral("=SUM(Reserved)")}};
    for (int r = 2; r <= 50; ++r) {
        data.cells << CellSpec{r, 1, double(r)};
    }
    data.filled = {{1, 1, 1050, 3}};
    data.charts = {{1, 1, 60000, 1}};
    SheetSpec totals;
    totals.name = QStringLiteral("Totals");
    totals.cells = {{1, 1, QStringLiteral("=SUM($Data.A2:A65536)")}};
    totals.filled = {{1, 1, 1000, 2}};
    t.sheets = {data, totals};
    t.names = {{QStringLiteral("Reserved"), QStringLiteral("$Data.$A$2:$A$65536")}};
    t.usedBefore = {{1050, 3}, {1000, 2}};
    t.fills = {rows({"xxx...", "xxx...", "xxx...", "xxx...", "xxx...", "xxx..."}),
               rows({"x.....", "......", "......", "......", "......", "......"})};
    t.cells = {{1, 1, 1, "Amount", "Amount"},
               {1, 1, 2, "=SUM(A2:A65536)", "1274"},
               {1, 2, 2, "=COUNT(A2:A65536)", "49"},
               {1, 1, 3, "=" + farCell, "0"},
               {1, 3, 2, "=SUM(Reserved)", "1274"},
               {1, 30, 1, "30", "30"},
               {2, 1, 1, "=SUM($Data.A2:A65536)", "1274"}};
    t.workbookNames = {QStringLiteral("Reserved=$Data.$A$2:$A$65536")};
    t.chartRanges = {{QStringLiteral("0:0-59999:0")}, {}};
    t.notes = {0, 0};
    t.leastShapes = {1, 0};
    t.usedAfter = {{50, 3}, {1, 1}};
    return t;
}

TrimCase severalSheets(const QString&) {
    // Each sheet is cut to its own block: between two with surplus, an empty sheet, a
    // colour-only one, one with nothing past its block, and one whose only surplus is a single
    // coloured cell below the data; the last sheet reads the first.
    SheetSpec first;
    first.name = QStringLiteral("First");
    first.cells = {{1, 1, QStringLiteral("one")}, {4, 3, 4.0}};
    first.filled = {{1, 1, 60, 6}};
    SheetSpec empty;
    empty.name = QStringLiteral("Empty");
    SheetSpec colour;
    colour.name = QStringLiteral("Colour");
    colour.filled = {{2, 2, 5, 4}};
    SheetSpec tight;
    tight.name = QStringLiteral("Tight");
    tight.cells = {{1, 1, 1.0},
                   {2, 1, 2.0},
                   {3, 1, QStringLiteral("=SUM(A1:A2)")},
                   {1, 3, QStringLiteral("c")},
                   {3, 3, QStringLiteral("=A3*2")}};
    SheetSpec below;
    below.name = QStringLiteral("Below");
    below.cells = {{1, 1, QStringLiteral("top")}};
    below.filled = {{10, 1, 10, 1}};
    SheetSpec last;
    last.name = QStringLiteral("Last");
    last.cells = {{2, 2, QStringLiteral("=$First.C4*2")}};
    last.filled = {{1, 1, 2, 26}};
    TrimCase t;
    t.sheets = {first, empty, colour, tight, below, last};
    t.probe = 10;  // six sheets: every block lies well inside
    t.usedBefore = {{60, 6}, {1, 1}, {5, 4}, {3, 3}, {10, 1}, {2, 26}};
    t.fills = {rows({"xxx...", "xxx...", "xxx...", "xxx...", "......", "......"}),
               kPlain,
               rows({"......", ".xxx..", ".xxx..", ".xxx..", ".xxx..", "......"}),
               kPlain,
               kPlain,
               rows({"xx....", "xx....", "......", "......", "......", "......"})};
    t.cells = {{1, 1, 1, "one", "one"},       {1, 4, 3, "4", "4"},
               {4, 3, 1, "=SUM(A1:A2)", "3"}, {4, 1, 3, "c", "c"},
               {4, 3, 3, "=A3*2", "6"},       {5, 1, 1, "top", "top"},
               {6, 2, 2, "=$First.C4*2", "8"}};
    t.chartRanges = {{}, {}, {}, {}, {}, {}};
    t.notes = {0, 0, 0, 0, 0, 0};
    t.leastShapes = {0, 0, 0, 0, 0, 0};
    t.usedAfter = {{4, 3}, {1, 1}, {5, 4}, {3, 3}, {1, 1}, {2, 2}};
    return t;
}

TrimCase protectedSheet(const QString&) {
    SheetSpec locked;
    locked.name = QStringLiteral("Locked");
    locked.cells = {{1, 1, 1.0}, {2, 2, 2.0}};
    locked.filled = {{1, 1, 500, 5}};
    locked.protect = true;
    SheetSpec open = locked;
    open.name = QStringLiteral("Open");
    open.protect = false;
    TrimCase t;
    t.sheets = {locked, open};
    t.usedBefore = {{500, 5}, {500, 5}};
    t.fills = {rows({"xxxxx.", "xxxxx.", "xxxxx.", "xxxxx.", "xxxxx.", "xxxxx."}),
               rows({"xx....", "xx....", "......", "......", "......", "......"})};
    t.cells = {{1, 1, 1, "1", "1"}, {1, 2, 2, "2", "2"}, {2, 2, 2, "2", "2"}};
    t.chartRanges = {{}, {}};
    t.notes = {0, 0};
    t.leastShapes = {0, 0};
    t.usedAfter = {{500, 5}, {2, 2}};
    t.leftUncut = {QStringLiteral("Locked")};
    return t;
}

TrimCase linksToOtherWorkbooks(const QString&) {
    // A workbook beside this one, one in a folder below, and one that is not there: each link
    // names the same file in the copy, whichever engine cut it and however the format holds it.
    TrimCase t;
    SheetSpec sheet;
    sheet.filled = {{1, 1, 300, 8}};
    t.sheets = {sheet};
    t.links = {QStringLiteral("prices.ods"), QStringLiteral("sub/prices.ods"),
               QStringLiteral("gone.ods")};
    t.linkedFiles = {QStringLiteral("prices.ods"), QStringLiteral("sub/prices.ods"),
                     QStringLiteral("gone.ods")};
    t.usedBefore = {{300, 8}};
    t.fills = {rows({"x.....", "x.....", "x.....", "......", "......", "......"})};
    t.chartRanges = {{}};
    t.notes = {0};
    t.leastShapes = {0};
    t.usedAfter = {{3, 1}};
    return t;
}

struct NamedCase {
    const char* name;
    TrimCase (*make)(const QString& extension);
};

const NamedCase kCases[] = {
    {"formatting far past the data goes", formattingFarPastTheData},
    {"fills at the sheet's edges go", fillsAtTheSheetsEdges},
    {"a colour-only sheet keeps what it has", colourOnlySheet},
    {"a formula giving empty text counts as filled", emptyTextFormula},
    {"a whole-column format stays on its column", wholeColumnFormat},
    {"whole rows and columns formatted past the data go", wholeLinesPastTheData},
    {"a note and a picture below the data are kept", noteAndPictureBelow},
    {"references into the cut read as before", referencesIntoTheCut},
    {"several sheets are cut each to its own block", severalSheets},
    {"a protected sheet is left as it is", protectedSheet},
    {"links to other workbooks name the same files", linksToOtherWorkbooks},
};

// A tag as a file name.
QString fileStem(const QString& tag) {
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]+"));
    return QString(tag).replace(unsafe, QStringLiteral("_"));
}

}  // namespace

class TestTrimTable : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyEngineCutsAsTheTableSays_data();
    void everyEngineCutsAsTheTableSays();

  private:
    // A workbook made by the office, once per case and format for all engines.
    struct Fixture {
        QString path;
        QByteArray digest;
        WorkbookMaker::Snapshot snapshot;
        Ends used;
    };
    const Fixture& fixture(const QString& key, const QString& extension, const TrimCase& t);
    // Per sheet, the last row and column of the used range, as a LibreOffice reads them.
    Ends usedRangeEnds(const QString& path);

    std::unique_ptr<WorkbookMaker> maker_;
    // The office sizes a workbook's sheets by its format as it loads it, but once it has loaded
    // one in large sheets it may load the next one so too, and there a whole-column format no
    // longer reaches the sheet's end. So the Office Open XML workbooks have a reader of their
    // own.
    std::unique_ptr<SpreadsheetEngine> readerEngine_;
    std::unique_ptr<SpreadsheetApplication> largeSheetReader_;
    std::unique_ptr<SpreadsheetApplication> fileGridReader_;
    QHash<QString, Fixture> fixtures_;
    QTemporaryDir dir_;
};

void TestTrimTable::initTestCase() {
    QVERIFY(dir_.isValid());
    maker_ = std::make_unique<WorkbookMaker>();
    // What the links of the link case read.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("sub")));
    SheetSpec linked;
    linked.cells = {{1, 1, 5.0}};
    for (const char* name : {"prices.ods", "sub/prices.ods"}) {
        maker_->make(dir_.filePath(QLatin1String(name)), {linked});
    }
    // Starting an office for every read would cost more than the cuts.
    readerEngine_ = makeLibreOfficeEngine();
    largeSheetReader_ = readerEngine_->createApplication();
    fileGridReader_ = readerEngine_->createApplication();
}

void TestTrimTable::cleanupTestCase() {
    for (auto* reader : {&largeSheetReader_, &fileGridReader_}) {
        if (*reader) {
            (*reader)->quit();
        }
        reader->reset();
    }
    readerEngine_.reset();
    maker_.reset();
}

const TestTrimTable::Fixture& TestTrimTable::fixture(const QString& key, const QString& extension,
                                                     const TrimCase& t) {
    auto found = fixtures_.constFind(key);
    if (found != fixtures_.constEnd()) {
        return *found;
    }
    Fixture f;
    f.path = dir_.filePath(fileStem(key) + u'.' + extension);
    if (t.links.isEmpty()) {
        maker_->make(f.path, t.sheets, QString(), t.names);
    } else {
        maker_->makeLinking(f.path, t.sheets.value(0), t.links);
    }
    f.digest = fileDigest(f.path);
    f.snapshot = maker_->read(f.path, t.probe);
    f.used = usedRangeEnds(f.path);
    return *fixtures_.insert(key, f);
}

Ends TestTrimTable::usedRangeEnds(const QString& path) {
    const QString extension = QFileInfo(path).suffix();
    SpreadsheetApplication& reader =
        isXls(extension) || isOds(extension) ? *fileGridReader_ : *largeSheetReader_;
    Workbook& workbook = reader.openWorkbook(path, false);
    Ends ends;
    for (int i = 1; i <= workbook.worksheetCount(); ++i) {
        auto sheet = workbook.worksheet(i);
        ends.append({sheet->lastUsedRow(), sheet->lastUsedColumn()});
    }
    return ends;
}

void TestTrimTable::everyEngineCutsAsTheTableSays_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("engine");
    QTest::addColumn<TrimCase>("trim");
    QTest::addColumn<QString>("differs");  // why this engine does not do what the table says
    QTest::addColumn<QStringList>("differsAt");

    for (const NamedCase& c : kCases) {
        for (const char* ext : kFormats) {
            const QString extension = QString::fromLatin1(ext);
            const TrimCase t = c.make(extension);
            const QString key = QString::fromLatin1(c.name) + u' ' + extension;
            for (int e = 0; e < int(std::size(kEngines)); ++e) {
                if (!kEngines[e].make()->readsFormatOf(QStringLiteral("book.") + extension)) {
                    continue;
                }
                QString differs;
                QStringList differsAt;
                for (const Difference& d : t.differences) {
                    if (qstrcmp(d.engine, kEngines[e].label) == 0) {
                        differs = d.reason;
                        differsAt = d.checks;
                    }
                }
                const QByteArray tag = key.toUtf8() + ' ' + kEngines[e].label;
                QTest::newRow(tag.constData())
                    << key << extension << e << t << differs << differsAt;
            }
        }
    }
}

void TestTrimTable::everyEngineCutsAsTheTableSays() {
    QFETCH(QString, fixture);
    QFETCH(QString, extension);
    QFETCH(int, engine);
    QFETCH(TrimCase, trim);
    QFETCH(QString, differs);
    QFETCH(QStringList, differsAt);

    const Fixture& source = this->fixture(fixture, extension, trim);
    // The case really holds the surplus it is about, in this format.
    QCOMPARE(source.used, trim.usedBefore);

    const QString copy = dir_.filePath(fileStem(QString::fromLatin1(QTest::currentDataTag())) +
                                       QStringLiteral("-reduced.") + extension);
    RecordingProgress progress;
    {
        auto made = kEngines[engine].make();
        auto application = OpenWorkbookInExcel(*made, source.path);
        Workbook& workbook = application->workbook(application->workbookCount());
        ReduceWorkbook(workbook, progress);
        workbook.saveAs(copy);
        application->quit();
    }
    QCOMPARE(fileDigest(source.path), source.digest);

    const QByteArray reason = differs.toUtf8();
    auto knownToDiffer = [&](const char* check) {
        if (differsAt.contains(QLatin1String(check))) {
            QEXPECT_FAIL("", reason.constData(), Continue);
        }
    };

    const WorkbookMaker::Snapshot after = maker_->read(copy, trim.probe);
    QCOMPARE(after.filter, source.snapshot.filter);
    QCOMPARE(after.sheetCount, int(trim.sheets.size()));

    knownToDiffer("fills");
    QCOMPARE(after.fills, trim.fills);

    // Inside the kept block every formula, value and shown text is the source's; outside it
    // there was never anything but formatting.
    for (const CellExpect& c : trim.cells) {
        const QString at =
            QStringLiteral("sheet %1 row %2 column %3").arg(c.sheet).arg(c.row).arg(c.col);
        QVERIFY2(
            after.cells[c.sheet - 1][c.row - 1][c.col - 1] == c.formula,
            qPrintable(at + QStringLiteral(": ") + after.cells[c.sheet - 1][c.row - 1][c.col - 1]));
        QVERIFY2(after.shown[c.sheet - 1][c.row - 1][c.col - 1] == c.shown,
                 qPrintable(at + QStringLiteral(" shows ") +
                            after.shown[c.sheet - 1][c.row - 1][c.col - 1]));
    }
    QCOMPARE(after.cells, source.snapshot.cells);
    QCOMPARE(after.shown, source.snapshot.shown);
    for (int i = 0; i < trim.linkedFiles.size(); ++i) {
        QCOMPARE(linkedFile(source.snapshot.cells[0][i][0]), dir_.filePath(trim.linkedFiles[i]));
        QCOMPARE(linkedFile(after.cells[0][i][0]), dir_.filePath(trim.linkedFiles[i]));
    }

    QCOMPARE(after.names, trim.workbookNames);
    QCOMPARE(after.names, source.snapshot.names);
    QCOMPARE(after.chartRanges, trim.chartRanges);
    QCOMPARE(after.chartRanges, source.snapshot.chartRanges);
    QCOMPARE(after.noteCount, trim.notes);
    QCOMPARE(after.noteCount, source.snapshot.noteCount);
    QCOMPARE(after.shapeCount, source.snapshot.shapeCount);
    for (int s = 0; s < after.shapeCount.size(); ++s) {
        QVERIFY2(
            after.shapeCount[s] >= trim.leastShapes.value(s),
            qPrintable(
                QStringLiteral("sheet %1 has %2 objects").arg(s + 1).arg(after.shapeCount[s])));
    }

    knownToDiffer("used range");
    QCOMPARE(usedRangeEnds(copy), trim.usedAfter);

    QStringList left;
    for (const QString& entry : progress.left) {
        left << entry.section(QStringLiteral(": "), 0, 0);
    }
    knownToDiffer("left uncut");
    QCOMPARE(left, trim.leftUncut);
}

QTEST_GUILESS_MAIN(TestTrimTable)
#include "tst_trimtable.moc"
