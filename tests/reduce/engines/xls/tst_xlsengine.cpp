// The Excel 97-2003 engine on workbooks written here record by record: what its rewrite of the
// workbook stream writes, what it copies as it is, and what it refuses.

#include <QTemporaryDir>
#include <QtTest>

#include "BiffFixture.h"
#include "reduce/compound/CompoundFixture.h"
#include "reduce/TrimAndSave.h"
#include "reduce/engines/xls/XlsEngine.h"
#include "support/FileDigest.h"

using namespace biff;

namespace {

// Runs the whole trim-and-save path with a fresh engine and keeps only the `left` list. A reduced
// workbook should give an empty list. In leftAsItIs, each entry should begin with a sheet's name
// and a colon.
QStringList reduce(const QString& source, const QString& target) {
    return trimAndSave(*makeXlsEngine(), source, target).left;
}

// A workbook file holding the stream, with a summary and a macro project beside it.
CompoundContent workbookFile(const QByteArray& stream) {
    // Besides the workbook stream, the file holds other streams and two class ids.
    // cutsTheSheetToItsBlock can then check that the rewrite touches nothing but the stream named
    // Workbook.
    CompoundContent c;
    c.streams.insert(QStringLiteral("Workbook"), stream);
    c.streams.insert(QStringLiteral("\005SummaryInformation"), QByteArray("summary", 7));
    c.streams.insert(QStringLiteral("_VBA_PROJECT_CUR/PROJECT"), QByteArray("project"));
    c.streams.insert(QStringLiteral("_VBA_PROJECT_CUR/VBA/dir"), QByteArray(5000, 'd'));
    c.classIds.insert(QString(), QByteArray::fromHex("2008020000000000C000000000000046"));
    c.classIds.insert(QStringLiteral("_VBA_PROJECT_CUR"),
                      QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10"));
    return c;
}

// The records of one substream of a stream, from the BOF at `at` to its EOF.
QList<Rec> substream(const QByteArray& stream, qint64 at) {
    // Records before `at` are skipped. Each BOF raises the depth and each EOF lowers it, so an
    // embedded chart's BOF/EOF pair inside a sheet does not end the walk. For example, sheet BOF
    // gives 1, chart BOF 2, chart EOF 1, and sheet EOF 0, which stops the walk.
    QList<Rec> out;
    int depth = 0;
    for (const Rec& r : records(stream)) {
        if (r.at < at) continue;
        out << r;
        if (r.type == 0x0809) ++depth;
        if (r.type == 0x000A && --depth == 0) break;
    }
    return out;
}

// Where each sheet of the globals says its substream starts.
QList<qint64> sheetStarts(const QByteArray& stream) {
    // Each 0x0085 sheet entry starts with the stream position of its substream. The loop stops at
    // the globals' EOF, so later records are never read as entries, and the starts come back in
    // the order of the sheets.
    QList<qint64> out;
    for (const Rec& r : records(stream)) {
        if (r.type == 0x0085) out << at32(r.data, 0);
        if (r.type == 0x000A) break;
    }
    return out;
}

// A record as the test writes it: type and data.
QByteArray plain(const Rec& r) { return record(r.type, r.data); }

// Only A1 (a number) and C2 (a shared string) hold values, so the block to keep is A1:C2.
// Everything else is surplus: formatted rows, blanks, a wide column format and merges reaching
// past C2. Rows 0 to 31 form one row block closed by a 32-entry DBCELL, and rows 32 to 40 form a
// second block with a 9-entry one.
QByteArray dataSheet() {
    QByteArray s = bof(0x10) + index(0, 41, 2) + defColWidth() + colInfo(0, 255, 20) +
                   dimensions(0, 41, 0, 10) + row(0, 0, 10) + row(1, 0, 10);
    // These rows carry a format of their own (xf 20) but no values, so they must not widen the
    // block.
    for (int r = 2; r < 32; ++r) s += row(r, 0, 1, 20);
    s += number(0, 0, 1.0) + mulBlank(0, 1, 9) + labelSst(1, 2, 0) + blank(1, 3);
    for (int r = 2; r < 32; ++r) s += blank(r, 0);
    s += dbCell(32);
    for (int r = 32; r < 41; ++r) s += row(r, 0, 1, 20);
    for (int r = 32; r < 41; ++r) s += blank(r, 0);
    s += dbCell(9);
    // The four merges are: one inside the block, one starting at C2 and reaching E6, one wholly
    // below it, and one along row 1 reaching F1.
    s += mergedCells({{0, 1, 0, 1}, {1, 5, 2, 4}, {3, 4, 0, 1}, {0, 0, 1, 5}});
    return s + window2() + eof();
}

// A chart sheet: its records are no cells, whatever their numbers.
QByteArray chartSheet() {
    // The NUMBER at row 70, column 70 sits inside a chart substream. If it were taken for a cell,
    // it would widen the sheet.
    return bof(0x20) + record(0x1001, u16(0)) + number(70, 70, 7) +
           record(0x1002, QByteArray(16, 'c')) + eof();
}

// The dimensions already say A1:A1, so nothing can be cut here. Only its index positions must
// move, because the sheet before it shrinks.
QByteArray tightSheet() {
    return bof(0x10) + index(0, 1, 1) + defColWidth() + dimensions(0, 1, 0, 1) + row(0, 0, 1) +
           number(0, 0, 2.0) + dbCell(1) + window2() + eof();
}

}  // namespace

// Every test writes its files into the one temporary directory. Data rows of the same test reuse a
// file name and overwrite it.
class TestXlsEngine : public QObject {
    Q_OBJECT

  private slots:
    // Stops the run at once if the temporary directory could not be made, since every test writes
    // into it.
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cutsTheSheetToItsBlock();
    void runsAcrossTheLastColumnAreShortened_data();
    void runsAcrossTheLastColumnAreShortened();
    void whatCountsAsFilled_data();
    void whatCountsAsFilled();
    void theGridsLastRowAndColumn_data();
    void theGridsLastRowAndColumn();
    void leftAsItIs_data();
    void leftAsItIs();
    void workbooksForAnotherEngine_data();
    void workbooksForAnotherEngine();
    void aStreamLargerThanItsFileIsNotRead();
    void damagedWorkbooks_data();
    void damagedWorkbooks();

  private:
    // Writes the compound content as a file in the temporary directory and returns its path for
    // the engine to open.
    QString write(const QString& name, const CompoundContent& content) {
        const QString path = dir_.filePath(name);
        writeCompoundFile(path, content);
        return path;
    }
    QTemporaryDir dir_;
};

void TestXlsEngine::cutsTheSheetToItsBlock() {
    const QByteArray source =
        workbookStream({dataSheet(), chartSheet(), tightSheet()},
                       {QStringLiteral("Data"), QStringLiteral("Chart"), QStringLiteral("Tight")});
    const QString path = write(QStringLiteral("cut.xls"), workbookFile(source));
    const QString copy = dir_.filePath(QStringLiteral("cut-reduced.xls"));
    // An empty list: nothing in the workbook was reported as left unreduced.
    QCOMPARE(reduce(path, copy), QStringList());

    const CompoundContent before = readCompoundFile(path);
    const CompoundContent after = readCompoundFile(copy);
    // Every other stream and every class id as it was.
    QCOMPARE(after.streams.keys(), before.streams.keys());
    // The Workbook stream is left out here because it is the one stream the rewrite may change.
    for (const QString& name : before.streams.keys()) {
        if (name != QLatin1String("Workbook")) QCOMPARE(after.streams[name], before.streams[name]);
    }
    QCOMPARE(after.classIds, before.classIds);

    const QByteArray stream = after.streams[QStringLiteral("Workbook")];
    const QList<qint64> starts = sheetStarts(stream);
    QCOMPARE(starts.size(), 3);
    const QList<Rec> data = substream(stream, starts[0]);
    QStringList types;
    for (const Rec& r : data) types << QString::number(r.type, 16);
    // The formatted rows, the blanks below row 2, the second row block and its DBCELL are all
    // gone. Exactly one DBCELL remains.
    QCOMPARE(types, QStringList({"809", "20b", "55", "7d", "200", "208", "208", "203", "be", "fd",
                                 "d7", "e5", "23e", "a"}));
    QCOMPARE(plain(data[0]), bof(0x10));
    // The column format that spanned 0 to 255 now ends at column 2 (C), the block's last column.
    QCOMPARE(plain(data[3]), colInfo(0, 2, 20));
    QCOMPARE(plain(data[4]), dimensions(0, 2, 0, 3));
    QCOMPARE(plain(data[5]), row(0, 0, 3));
    QCOMPARE(plain(data[6]), row(1, 0, 3));
    QCOMPARE(plain(data[7]), number(0, 0, 1.0));
    // B1:J1 had formats xf+c, which are 21 to 29. Cut to B1:C1, it keeps the first two, 21 and 22,
    // and its last column becomes 2.
    QCOMPARE(plain(data[8]), record(0x00BE, u16(0) + u16(1) + u16(21) + u16(22) + u16(2)));
    QCOMPARE(plain(data[9]), labelSst(1, 2, 0));
    // From the block's DBCELL back to its first row (ROW, ROW, NUMBER, MULBLANK, LABELSST), to
    // the first row's first cell from the end of the first ROW, and on to the second row's.
    QCOMPARE(plain(data[10]), record(0x00D7, u32(86) + u16(20) + u16(32)));
    // C2:E6 and A4:B5 are dropped, and B1:F1 is clipped to B1:C1.
    QCOMPARE(plain(data[11]), mergedCells({{0, 1, 0, 1}, {0, 0, 1, 2}}));
    QCOMPARE(plain(data[12]), window2());
    // The index: the rows with cells, and where the column width and the block's DBCELL now are.
    const Rec& idx = data[1];
    // 20 bytes is the index's 16 fixed bytes plus one u32 for the single row block left; the
    // source had two. Its rows run from 0 to 2, one past the last. The last two fields are
    // absolute positions in the rewritten stream.
    QCOMPARE(idx.data.size(), 20);
    QCOMPARE(at32(idx.data, 4), 0);
    QCOMPARE(at32(idx.data, 8), 2);
    QCOMPARE(at32(idx.data, 12), data[2].at);
    QCOMPARE(at32(idx.data, 16), data[10].at);

    // A chart sheet is copied as it is, and the sheet after it keeps every record: only its
    // index follows it to its new place.
    QCOMPARE(stream.mid(int(starts[1]), chartSheet().size()), chartSheet());
    const QList<Rec> tight = substream(stream, starts[2]);
    const QList<Rec> tightBefore = records(tightSheet());
    QCOMPARE(tight.size(), tightBefore.size());
    for (int i = 0; i < tight.size(); ++i) {
        if (tight[i].type != 0x020B) QCOMPARE(plain(tight[i]), plain(tightBefore[i]));
    }
    // The tight sheet keeps one row block. Its index positions are checked against where
    // DEFCOLWIDTH and DBCELL now lie.
    QCOMPARE(tight[1].data.size(), 20);
    QCOMPARE(at32(tight[1].data, 12), tight[2].at);  // DEFCOLWIDTH
    QCOMPARE(at32(tight[1].data, 16), tight[6].at);  // DBCELL
    // The globals keep their size, because only the four-byte positions inside the sheet entries
    // change.
    QCOMPARE(stream.mid(0, int(starts[0])).size(),
             source.mid(0, int(sheetStarts(source)[0])).size());
    // The tight sheet's EOF, a 4-byte record with no data, must be the last thing in the stream,
    // so nothing is left behind after it.
    QCOMPARE(qint64(stream.size()), tight.last().at + 4);
}

// Every case below is put under dimensions covering A1:I2. The cells fill at most A and B, so the
// copy's dimensions end at column 2.
void TestXlsEngine::runsAcrossTheLastColumnAreShortened_data() {
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QByteArray>("expected");
    // A1 and B2 filled: the cut keeps columns A and B.
    QTest::newRow("a run of blanks keeps two")
        << mulBlank(0, 0, 5) + number(1, 1, 3) << mulBlank(0, 0, 1) + number(1, 1, 3);
    // B1:H1 cut to B1 alone has formats starting at 21, so it is written as a single BLANK with xf
    // 21.
    QTest::newRow("a run of blanks keeping one becomes a blank")
        << number(0, 0, 1) + mulBlank(0, 1, 7) + number(1, 1, 3)
        << number(0, 0, 1) + record(0x0201, u16(0) + u16(1) + u16(21)) + number(1, 1, 3);
    // B2 holds a formula shared over B1:B2, whose record follows it: both stay as they are.
    const QByteArray shared =
        record(0x0006, u16(1) + u16(1) + u16(15) + QByteArray(8, '\0') + u16(8) + u32(0) + u16(5) +
                           QByteArray::fromHex("0100000000")) +
        record(0x04BC, u16(0) + u16(1) + QByteArray(1, '\1') + QByteArray(1, '\1') +
                           QByteArray(1, '\0') + QByteArray(1, '\2') + u16(3) +
                           QByteArray::fromHex("1E0100"));
    // The run C2:G2 lies wholly past column B, so it goes. The formula and its shared-formula
    // record stay.
    QTest::newRow("a shared formula at the edge keeps its record")
        << number(0, 0, 1) + shared + mulBlank(1, 2, 6) << number(0, 0, 1) + shared;
    // C1:H1 starts past column B, so the whole run is dropped rather than shortened.
    QTest::newRow("a run wholly past the last column goes")
        << number(0, 0, 1) + mulBlank(0, 2, 7) + number(1, 1, 3)
        << number(0, 0, 1) + number(1, 1, 3);
}

// This sheet has no index, row blocks or window record, so the copy is exactly BOF, the new
// dimensions, the cells and EOF.
void TestXlsEngine::runsAcrossTheLastColumnAreShortened() {
    QFETCH(QByteArray, cells);
    QFETCH(QByteArray, expected);
    const QByteArray sheet = bof(0x10) + dimensions(0, 2, 0, 8) + cells + eof();
    const QString path = write(QStringLiteral("run.xls"),
                               workbookFile(workbookStream({sheet}, {QStringLiteral("S")})));
    const QString copy = dir_.filePath(QStringLiteral("run-reduced.xls"));
    reduce(path, copy);
    const QByteArray stream = readCompoundFile(copy).streams[QStringLiteral("Workbook")];
    QCOMPARE(stream.mid(int(sheetStarts(stream)[0])),
             bof(0x10) + dimensions(0, 2, 0, 2) + expected + eof());
}

// Last row and column are counted from 1. For example, a number at row 6, column 3 (zero-based)
// gives 7 and 4.
void TestXlsEngine::whatCountsAsFilled_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<int>("lastColumn");
    const QByteArray a1 = number(0, 0, 1);
    QTest::newRow("a number") << number(6, 3, 1) << 7 << 4;
    // An RK at row 9, column 1 gives row 10 and column 2.
    QTest::newRow("a whole number") << a1 + rk(9, 1, 5) << 10 << 2;
    QTest::newRow("a shared string") << a1 + labelSst(2, 5, 0) << 3 << 6;
    QTest::newRow("a true or an error") << a1 + boolErr(4, 2) << 5 << 3;
    QTest::newRow("a formula giving empty text") << a1 + textFormula(7, 1) << 8 << 2;
    // Blanks at G41 and across A51:J51 count for nothing, so A1 alone gives 1 and 1.
    QTest::newRow("blanks do not") << a1 + blank(40, 6) + mulBlank(50, 0, 9) << 1 << 1;
    QTest::newRow("a note") << a1 + note(11, 3) << 12 << 4;
    // A picture over B3:F20 ending inside F20, its drawing split across two records.
    const QByteArray picture = shapeDrawing(anchor(1, 2, 5, 100, 19, 30));
    // The shape's anchor is split. The first 20 bytes go in a 0x00EC record and the rest in a
    // 0x003C record following it. The reader must join them before it finds the anchor.
    QTest::newRow("a picture, drawing split in two")
        << a1 + record(0x00EC, picture.left(20)) + record(0x003C, picture.mid(20)) + obj(8) << 20
        << 6;
    // Ending exactly on the border of row 21 and column G: it does not reach into them.
    QTest::newRow("a picture ending on a border")
        << a1 + record(0x00EC, shapeDrawing(anchor(1, 2, 6, 0, 20, 0))) + obj(8) << 20 << 6;
    // A note's box counts by the note's cell, not by where the box lies.
    QTest::newRow("a note's box") << a1 +
                                         record(0x00EC, shapeDrawing(anchor(4, 1, 8, 10, 30, 10))) +
                                         obj(0x19) + note(1, 3)
                                  << 2 << 4;
    // A chart inside the sheet is a substream of its own: what it holds is no cell.
    QTest::newRow("records inside an embedded chart")
        << a1 + bof(0x20) + number(80, 80, 1) + eof() << 1 << 1;
}

// This test opens the workbook directly instead of reducing it. The only sheet is fetched as
// worksheet 1, so indices here start at 1.
void TestXlsEngine::whatCountsAsFilled() {
    QFETCH(QByteArray, records);
    QFETCH(int, lastRow);
    QFETCH(int, lastColumn);
    const QString path =
        write(QStringLiteral("filled.xls"),
              workbookFile(workbookStream({bof(0x10) + records + eof()}, {QStringLiteral("S")})));
    auto application = makeXlsEngine()->createApplication();
    Workbook& workbook = application->openWorkbook(path, false);
    QCOMPARE(workbook.worksheetCount(), 1);
    auto sheet = workbook.worksheet(1);
    QCOMPARE(sheet->name(), QStringLiteral("S"));
    QCOMPARE(sheet->lastFilledRow(), lastRow);
    QCOMPARE(sheet->lastFilledColumn(), lastColumn);
}

// Each surplus comes after a number in A1. All of it should vanish, so A1 alone decides the copy's
// extent.
void TestXlsEngine::theGridsLastRowAndColumn_data() {
    QTest::addColumn<QByteArray>("surplus");
    // Whatever the index and the row blocks of the source say, the copy's are made anew.
    QTest::newRow("row 65,536 and column IV")
        << row(65535, 255, 256, 20) + blank(65535, 255) + mulBlank(3, 1, 255);
    QTest::newRow("a column format to IV") << colInfo(1, 255, 20);
    // The index claims an end row of 70000 and positions near 2^32, and the DBCELL points far
    // outside the stream. The copy must not rely on either.
    QTest::newRow("an index and a DBCELL pointing outside the stream")
        << record(0x020B, u32(0) + u32(0) + u32(70000) + u32(0xFFFFFF00) + u32(0xFFFFFFF0)) +
               row(40, 0, 3, 20) + blank(40, 2) + record(0x00D7, u32(0xFFFFFFFF) + u16(0xFFFF));
}

void TestXlsEngine::theGridsLastRowAndColumn() {
    QFETCH(QByteArray, surplus);
    const QByteArray sheet = bof(0x10) + number(0, 0, 1) + surplus + eof();
    const QString path = write(QStringLiteral("edge.xls"),
                               workbookFile(workbookStream({sheet}, {QStringLiteral("S")})));
    const QString copy = dir_.filePath(QStringLiteral("edge-reduced.xls"));
    reduce(path, copy);
    const QByteArray stream = readCompoundFile(copy).streams[QStringLiteral("Workbook")];
    QByteArray expected = bof(0x10) + number(0, 0, 1) + eof();
    // Only the third case begins with an index record type. There the copy keeps an index, rebuilt
    // for rows 0 to 1 with no row blocks, because its only ROW, row 40, is gone.
    if (surplus.startsWith(u16(0x020B))) {
        expected = bof(0x10) + number(0, 0, 1) + index(0, 1, 0) + eof();
    }
    QCOMPARE(stream.mid(int(sheetStarts(stream)[0])), expected);
}

// `bloated` adds a blank at J31 past A1: surplus that would normally be cut.
void TestXlsEngine::leftAsItIs_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("left");
    const QByteArray bloated = number(0, 0, 1) + blank(30, 9);
    QTest::newRow("nothing past the block") << number(0, 0, 1) + number(3, 2, 2) << QStringList();
    // A protected sheet is reported with its name as left, and nothing in the file changes.
    QTest::newRow("a protected sheet") << protect() + bloated << QStringList({"S"});
    // Every column has a width; past the block, a width alone is no surplus.
    QTest::newRow("column widths to IV") << number(0, 0, 1) + colInfo(1, 255) << QStringList();
    // With no filled cell there is no block to cut to, so the sheet stays as it is and is not
    // reported.
    QTest::newRow("an empty sheet") << blank(30, 9) << QStringList();
}

void TestXlsEngine::leftAsItIs() {
    // The copy is the source, byte for byte: its container too.
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, left);
    const QString path =
        write(QStringLiteral("same.xls"),
              workbookFile(workbookStream({bof(0x10) + sheet + eof()}, {QStringLiteral("S")})));
    const QString copy = dir_.filePath(QStringLiteral("same-reduced.xls"));
    const QStringList reported = reduce(path, copy);
    QCOMPARE(reported.size(), left.size());
    // Each reported entry must begin with the expected sheet name followed by a colon.
    for (int i = 0; i < left.size(); ++i) QVERIFY(reported[i].startsWith(left[i] + u':'));
    // The digests are of the whole file, so even the compound container must not be rewritten.
    QCOMPARE(fileDigest(copy), fileDigest(path));
}

// When streamName is empty, `file` is written as raw bytes. Otherwise `stream` goes into a
// compound file under streamName.
void TestXlsEngine::workbooksForAnotherEngine_data() {
    QTest::addColumn<QByteArray>("file");  // a whole file when no stream is given
    QTest::addColumn<QString>("streamName");
    QTest::addColumn<QByteArray>("stream");
    const QByteArray sheet = bof(0x10) + number(0, 0, 1) + eof();
    // "PK\3\4" is the zip local-header signature, so the file is no compound file at all.
    QTest::newRow("a zip package")
        << QByteArray("PK\3\4 not a compound file") << QString() << QByteArray();
    // A BOF version of 0x0500, in a stream named Book, must be handed on.
    QTest::newRow("an Excel 95 workbook")
        << QByteArray() << QStringLiteral("Book")
        << bof(0x0005, 0x0500) + eof() + bof(0x10, 0x0500) + eof();
    // The stream name alone does not decide: the 0x0500 version in the BOF still makes the engine
    // refuse it.
    QTest::newRow("an Excel 95 stream under the new name")
        << QByteArray() << QStringLiteral("Workbook")
        << bof(0x0005, 0x0500) + eof() + bof(0x10, 0x0500) + eof();
    // A 0x002F record (FILEPASS, which marks an encrypted workbook) is put into the globals.
    QTest::newRow("an encrypted workbook")
        << QByteArray() << QStringLiteral("Workbook")
        << workbookStream({sheet}, {QStringLiteral("S")},
                          record(0x002F, u16(1) + QByteArray(52, 'k')));
}

// The stated size set below is larger than the file, and the expected outcome is handing on
// (WorkbookNotTaken), not a damage error.
void TestXlsEngine::aStreamLargerThanItsFileIsNotRead() {
    // libgsf reads no stream whose stated size the file cannot hold: the office may try.
    const QByteArray sheet = bof(0x10) + number(0, 0, 1) + eof();
    const QString path = write(QStringLiteral("claims.xls"),
                               workbookFile(workbookStream({sheet}, {QStringLiteral("S")})));
    setStatedStreamSize(path, QStringLiteral("Workbook"), 0xFFFFFFF0u);
    auto application = makeXlsEngine()->createApplication();
    QVERIFY_THROWS_EXCEPTION(WorkbookNotTaken, application->openWorkbook(path, false));
}

// The old file is removed first, so a leftover from an earlier data row cannot be opened. In the
// raw-bytes branch, the QFile is closed when it leaves its block, before the engine opens the
// path.
void TestXlsEngine::workbooksForAnotherEngine() {
    QFETCH(QByteArray, file);
    QFETCH(QString, streamName);
    QFETCH(QByteArray, stream);
    const QString path = dir_.filePath(QStringLiteral("other.xls"));
    QFile::remove(path);
    if (streamName.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    } else {
        CompoundContent c;
        c.streams.insert(streamName, stream);
        writeCompoundFile(path, c);
    }
    auto application = makeXlsEngine()->createApplication();
    QVERIFY_THROWS_EXCEPTION(WorkbookNotTaken, application->openWorkbook(path, false));
}

void TestXlsEngine::damagedWorkbooks_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("message");
    const QByteArray sheet = bof(0x10) + number(0, 0, 1) + blank(20, 4) + eof();
    const QByteArray good = workbookStream({sheet}, {QStringLiteral("S")});
    // The sheet's final EOF (4 bytes) is replaced by a NUMBER header claiming 400 bytes, with only
    // 2 following. The message names the header's position, good.size() - 4.
    QTest::newRow("a record past the stream's end")
        << good.left(good.size() - 4) + u16(0x0203) + u16(400) + QByteArray("xx")
        << QStringLiteral(
               "The workbook is damaged: a record at byte %1 of its workbook stream "
               "runs past the stream's end.")
               .arg(good.size() - 4);
    // Dropping the sheet's final EOF leaves the sheet's BOF without a match.
    QTest::newRow("a sheet without its end")
        << good.left(good.size() - 4)
        << QStringLiteral("The workbook is damaged: a sheet in its workbook stream has no end.");
    QByteArray elsewhere = good;
    // The globals' BOF record is 20 bytes. Adding the 4-byte header of the sheet entry gives byte
    // 24, where the sheet's position lies; it is set to 9999, past the stream.
    elsewhere.replace(bof(0x5).size() + 4, 4, u32(9999));
    QTest::newRow("a sheet that points elsewhere")
        << elsewhere
        << QStringLiteral(
               "The workbook is damaged: the sheet \"S\" points outside its workbook "
               "stream's sheets.");
    // The run claims columns B to J, nine cells, but holds one format (xf 20) in its 8 data bytes.
    // The message gives the run's record start, found with indexOf.
    const QByteArray badRun = record(0x00BE, u16(0) + u16(1) + u16(20) + u16(9));
    const QByteArray runSheet = bof(0x10) + number(0, 0, 1) + badRun + eof();
    const QByteArray runStream = workbookStream({runSheet}, {QStringLiteral("S")});
    QTest::newRow("a run that does not match its length")
        << runStream
        << QStringLiteral(
               "The workbook is damaged: a run of cells at byte %1 of its workbook "
               "stream does not match its length.")
               .arg(runStream.indexOf(badRun));
    // Column 300 lies past 255, the last column, IV.
    const QByteArray wide = blank(0, 300);
    const QByteArray wideStream =
        workbookStream({bof(0x10) + number(0, 0, 1) + wide + eof()}, {QStringLiteral("S")});
    QTest::newRow("a cell past column IV")
        << wideStream
        << QStringLiteral(
               "The workbook is damaged: a cell at byte %1 of its workbook stream lies "
               "past the last column, IV.")
               .arg(wideStream.indexOf(wide));
    // The stream is only the globals' BOF, so the globals never reach an EOF.
    QTest::newRow("no globals end") << bof(0x5)
                                    << QStringLiteral(
                                           "The workbook is damaged: its workbook stream ends "
                                           "inside the globals.");
}

// Three outcomes are told apart: the workbook opens, it is handed to another engine, or it fails
// with an AutomationError. Only the last passes, and only with the exact description.
void TestXlsEngine::damagedWorkbooks() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, message);
    const QString path = write(QStringLiteral("damaged.xls"), workbookFile(stream));
    auto application = makeXlsEngine()->createApplication();
    try {
        application->openWorkbook(path, false);
        QFAIL("a damaged workbook was opened");
    } catch (const WorkbookNotTaken&) {
        QFAIL("a damaged workbook was handed on");
    } catch (const AutomationError& e) {
        QCOMPARE(e.description(), message);
    }
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestXlsEngine)
#include "tst_xlsengine.moc"
