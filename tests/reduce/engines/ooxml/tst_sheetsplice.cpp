// The OOXML engine's cut, on worksheet parts written here byte by byte: what goes, what is
// clipped, and that every kept byte comes through as it was.

#include <QTemporaryDir>
#include <QtTest>

#include "reduce/engines/ooxml/OoxmlPackage.h"
#include "reduce/engines/ooxml/PackageBuilder.h"
#include "reduce/engines/ooxml/SheetScan.h"
#include "reduce/engines/ooxml/SplicedSheetSource.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/PartBound.h"
#include "support/ThreadCount.h"

using ooxml::OoxmlPackage;

namespace {

// Writes a one-sheet package with the given sheet body, cuts it and returns the saved sheet.
QByteArray cutSheet(const QString& folder, const QByteArray& body, int lastRow, int lastColumn) {
    // The package holds one sheet named S over the given body, and the cut is applied to the first
    // worksheet when it is saved.
    PackageBuilder b;
    // Shared string 0 exists so that cells typed t='s' with value 0, as in the cut data, name a
    // string the package has.
    b.sharedStrings = {QStringLiteral("x")};
    b.sheets.append({QStringLiteral("S"), worksheetXml(body), {}});
    const QString source = folder + "/in.xlsx";
    const QString target = folder + "/out.xlsx";
    b.write(source);
    // Opening the package scans its worksheets, and setting cut on the first one before save makes
    // the saved copy clipped to that row and column.
    OoxmlPackage package(source);
    package.worksheets()[0].cut = {lastRow, lastColumn};
    package.save(target);
    // The saved sheet is found by its part name among the entries read back from the target.
    for (const StoredEntry& e : readZip(target)) {
        if (e.name == "xl/worksheets/sheet1.xml") return e.data;
    }
    // An empty result makes the caller's comparison fail if the part is not found.
    return {};
}

}  // namespace

// Each test builds a package with PackageBuilder and checks the saved worksheet bytes. Some go
// through OoxmlPackage, and others drive SheetSplicer and splicedSheetSource directly.
class TestSheetSplice : public QObject {
    Q_OBJECT

  private slots:
    void cut_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<int>("lastColumn");
        QTest::addColumn<QByteArray>("expected");

        // With lastRow 1 and lastColumn 2, only row 1 stays. Row 2 holds only a format and row 900
        // lies below the cut, so both go with the newline and indent before each. The dimension
        // A1:B900 shrinks to A1, the one cell left.
        QTest::newRow("rows below go with the whitespace before them")
            << QByteArray(
                   "<dimension ref=\"A1:B900\"/>\n<sheetData>\n"
                   "  <row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c></row>\n"
                   "  <row r=\"2\" spans=\"1:2\" s=\"1\" customFormat=\"1\"/>\n"
                   "  <row r=\"900\" ht=\"30\" customHeight=\"1\"><c r=\"B900\" s=\"1\"/></row>\n"
                   "</sheetData>\n<pageMargins left=\"0.7\"/>")
            << 1 << 2
            << QByteArray(
                   "<dimension ref=\"A1\"/>\n<sheetData>\n"
                   "  <row r=\"1\" spans=\"1:2\"><c r=\"A1\"><v>1</v></c></row>\n"
                   "</sheetData>\n<pageMargins left=\"0.7\"/>");
        // Row 1 loses Z1, and its spans 1:26 is clipped to 1:2. Row 2's spans 3:26 starts past
        // column 2, so the attribute goes. With Z2 dropped, row 2 is written open and closed with
        // nothing in it. The single quotes, the x14ac attribute and the space between A1 and B1
        // stay, and A1:Z2 becomes A1:B2.
        QTest::newRow("cells right go, spans clipped, kept cells byte for byte")
            << QByteArray(
                   "<dimension ref='A1:Z2'/><sheetData>"
                   "<row r='1' spans='1:26' x14ac:dyDescent='0.25' xmlns:x14ac='urn:x'>"
                   "<c r='A1' s='0' t='s'><v>0</v></c> <c r='B1'><f>SUM(A1:A99)</f><v>0</v></c>"
                   "<c r='Z1' s='1'/></row>"
                   "<row r='2' spans='3:26'><c r='Z2' s='1'/></row></sheetData>")
            << 2 << 2
            << QByteArray(
                   "<dimension ref='A1:B2'/><sheetData>"
                   "<row r='1' spans='1:2' x14ac:dyDescent='0.25' xmlns:x14ac='urn:x'>"
                   "<c r='A1' s='0' t='s'><v>0</v></c> <c r='B1'><f>SUM(A1:A99)</f><v>0</v></c>"
                   "</row><row r='2'></row></sheetData>");
        // The dimension is the block the sheet keeps, also where no cell goes.
        QTest::newRow("a dimension claiming columns no cell reaches")
            << QByteArray(
                   "<dimension ref=\"A1:XFD50\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                   "</row><row r=\"50\"><c r=\"H50\"><v>2</v></c></row></sheetData>")
            << 1048576 << 16384
            << QByteArray(
                   "<dimension ref=\"A1:H50\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                   "</row><row r=\"50\"><c r=\"H50\"><v>2</v></c></row></sheetData>");
        // The dimension's end BG is column 59, past lastColumn 26. Z2 is the furthest cell, so the
        // end clips to Z2.
        QTest::newRow("a dimension past a block that ends at Z")
            << QByteArray(
                   "<dimension ref=\"A1:BG2\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                   "</row><row r=\"2\"><c r=\"Z2\" s=\"1\"><v>2</v></c></row></sheetData>")
            << 1048576 << 26
            << QByteArray(
                   "<dimension ref=\"A1:Z2\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                   "</row><row r=\"2\"><c r=\"Z2\" s=\"1\"><v>2</v></c></row></sheetData>");
        // The furthest cell is GZ10, so the end WVN10 becomes GZ10 while the start GW1 stays.
        QTest::newRow("a dimension away from A1 keeps its start")
            << QByteArray(
                   "<dimension ref=\"GW1:WVN10\"/><sheetData><row r=\"1\"><c r=\"GW1\"><v>1</v>"
                   "</c></row><row r=\"10\"><c r=\"GZ10\"><v>2</v></c></row></sheetData>")
            << 1048576 << 16384
            << QByteArray(
                   "<dimension ref=\"GW1:GZ10\"/><sheetData><row r=\"1\"><c r=\"GW1\"><v>1</v>"
                   "</c></row><row r=\"10\"><c r=\"GZ10\"><v>2</v></c></row></sheetData>");
        // The dimension A1 ends short of C1, and the cut does not widen it.
        QTest::newRow("a dimension inside the data is left as it is")
            << QByteArray(
                   "<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                   "<c r=\"C1\"><v>3</v></c></row></sheetData>")
            << 1048576 << 16384
            << QByteArray(
                   "<dimension ref=\"A1\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                   "<c r=\"C1\"><v>3</v></c></row></sheetData>");
        // Without r attributes, cells count by position. The third cell lands in column C, past
        // lastColumn 2, and goes. The second row counts as row 2, past lastRow 1, and goes too.
        QTest::newRow("cells and rows without references")
            << QByteArray(
                   "<sheetData><row><c><v>1</v></c><c><v>2</v></c><c s=\"1\"/></row>"
                   "<row s=\"1\" customFormat=\"1\"/></sheetData>")
            << 1 << 2
            << QByteArray("<sheetData><row><c><v>1</v></c><c><v>2</v></c></row></sheetData>");
        // In the 2 by 2 cut, A1:D1 clips to A1:B1 and B1:C3 clips to B1:B2. C1:C2 lies wholly in
        // column C and A4:B5 wholly below row 2, so both go and the count falls from 4 to 2. C1
        // and row 5 hold only formats and go too.
        QTest::newRow("merges outside dropped, crossing clipped, one cell left dropped")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v></c>"
                   "<c r=\"C1\" s=\"1\"/></row><row r=\"5\" s=\"1\" "
                   "customFormat=\"1\"/></sheetData>"
                   "<mergeCells count=\"4\"><mergeCell ref=\"A1:D1\"/><mergeCell ref=\"B1:C3\"/>"
                   "<mergeCell ref=\"C1:C2\"/><mergeCell ref=\"A4:B5\"/></mergeCells>"
                   "<pageMargins left=\"0.7\"/>")
            << 2 << 2
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v></c>"
                   "</row></sheetData>"
                   "<mergeCells count=\"2\"><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"B1:B2\"/>"
                   "</mergeCells><pageMargins left=\"0.7\"/>");
        // The one merge, A3:C3, lies below row 1, so the whole mergeCells element goes along with
        // one of the newlines around it, leaving a single newline before pageMargins.
        QTest::newRow("no merge left: the element goes")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                   "<row r=\"3\" s=\"1\" customFormat=\"1\"/></sheetData>\n"
                   "<mergeCells count=\"1\">\n <mergeCell ref=\"A3:C3\"/>\n</mergeCells>\n"
                   "<pageMargins left=\"0.7\"/>")
            << 1 << 1
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>\n"
                   "<pageMargins left=\"0.7\"/>");
        // Widths and formats of the columns past the cut go with them.
        const QByteArray cols =
            "<cols><col min=\"1\" max=\"2\" width=\"9\" customWidth=\"1\"/>"
            "<col min=\"3\" max=\"16384\" width=\"5\" style=\"0\"/>"
            "<col min=\"20\" max=\"30\" hidden=\"1\"/></cols>";
        // E1 is column 5 and holds only a format, so it goes in both cuts below, which end at
        // columns 4 and 2.
        const QByteArray wide =
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
            "<c r=\"E1\" s=\"0\"/></row></sheetData>";
        // With lastColumn 4, cols 1 to 2 stay, 3 to 16384 is clipped to 3 to 4, and 20 to 30 lies
        // past the cut and goes. The replace takes E1 out of the expected text, as column 5 is
        // past the cut.
        QTest::newRow("column definitions past the cut go, one crossing it is clipped")
            << cols + wide << 1 << 4
            << QByteArray(
                   "<cols><col min=\"1\" max=\"2\" width=\"9\" customWidth=\"1\"/>"
                   "<col min=\"3\" max=\"4\" width=\"5\" style=\"0\"/></cols>"
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"E1\" "
                   "s=\"0\"/></row></sheetData>")
                   .replace("<c r=\"E1\" s=\"0\"/>", "");
        // Both definitions start past column 2, so cols is left empty and the element goes
        // entirely.
        QTest::newRow("no column definition left: the element goes")
            << QByteArray(
                   "<cols><col min=\"5\" max=\"9\" width=\"3\"/>"
                   "<col min=\"12\" max=\"12\" width=\"3\"/></cols>") +
                   wide
            << 1 << 2
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
        const QByteArray kept = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
        // lastColumn 16384 is the last column a sheet has, so no column is cut. The cols element
        // comes through byte for byte while row 5 goes.
        QTest::newRow("column definitions stay when only rows go")
            << cols + kept + "<row r=\"5\" s=\"0\" customFormat=\"1\"/></sheetData>" << 1 << 16384
            << cols + kept + "</sheetData>";
        // The comment, the processing instruction and the escaped text a &amp; b pass unchanged.
        // Only row 2, holding just a formatted cell below lastRow 1, goes.
        QTest::newRow("comments, instructions and text come through")
            << QByteArray(
                   "<sheetData><!-- kept --><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                   "<is><t>a &amp; b</t></is></c></row><?pi x?>"
                   "<row r=\"2\"><c r=\"A2\" s=\"1\"/></row></sheetData>")
            << 1 << 1
            << QByteArray(
                   "<sheetData><!-- kept --><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                   "<is><t>a &amp; b</t></is></c></row><?pi x?></sheetData>");
        // Rows 2 and 3 each go with the newline before them. The comment between them stays, as do
        // the newlines before it and before the closing tag.
        QTest::newRow("markup among the rows below stays, rows around it go")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n<row r=\"2\">"
                   "<c r=\"A2\" s=\"1\"/></row>\n<!-- c -->\n<row r=\"3\"/>\n</sheetData>")
            << 1 << 1
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>\n<!-- c -->\n"
                   "</sheetData>");
    }
    void cut() {
        QFETCH(QByteArray, body);
        QFETCH(int, lastRow);
        QFETCH(int, lastColumn);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        // worksheetXml wraps the body and the expected text the same way, so the whole saved part
        // is compared, not just sheetData.
        QCOMPARE(cutSheet(dir.path(), body, lastRow, lastColumn), worksheetXml(expected));
    }

    // Names with a prefix, as some writers give them.
    void prefixedNames() {
        // The root and every element carry the x prefix.
        const QByteArray head =
            "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/"
            "spreadsheetml/2006/main\">";
        const QByteArray kept = "<x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>";
        // The closing sheetData tag has a space before its bracket, and the expected output keeps
        // it.
        const QByteArray source = head + "<x:dimension ref=\"A1:C9\"/><x:sheetData>" + kept +
                                  "<x:row r=\"2\" s=\"1\"/><x:row r=\"9\"><x:c r=\"C9\" "
                                  "s=\"1\"/></x:row></x:sheetData ></x:worksheet>";
        PackageBuilder b;
        b.sheets.append({QStringLiteral("S"), source, {}});
        QTemporaryDir dir;
        b.write(dir.filePath("in.xlsx"));
        OoxmlPackage package(dir.filePath("in.xlsx"));
        // Row 1 is the last row with a value. Row 9's formatted C9 makes it the last used row, and
        // row 2 holds only a format.
        QCOMPARE(package.worksheets()[0].facts.lastFilledRow, 1);
        QCOMPARE(package.worksheets()[0].facts.lastUsedRow, 9);
        package.worksheets()[0].cut = {1, 1};
        package.save(dir.filePath("out.xlsx"));
        const QByteArray expected = head + "<x:dimension ref=\"A1\"/><x:sheetData>" + kept +
                                    "</x:sheetData ></x:worksheet>";
        // Index 6 is the sheet's place among the saved entries. The expected bytes keep every
        // prefix and the spaced closing tag, and the dimension shrinks to A1.
        QCOMPARE(readZip(dir.filePath("out.xlsx"))[6].data, expected);
    }

    // A sheet far larger than any buffer, and than the chunks the splicer runs ahead by: rows
    // kept and dropped across many reads, every kept byte as it was. Most rows come through
    // unchanged and are copied as they are; every 1,000th has a cell the cut removes and every
    // 1,500th a span written in a form the cut rewrites.
    void cutsLargeSheetAcrossReads_data() {
        QTest::addColumn<int>("lastRow");
        // lastRow 40000 drops the 60000 rows below it as well as column C.
        QTest::newRow("rows and a column cut") << 40000;
        // lastRow 100000 keeps every row, so only column C and the spans change.
        QTest::newRow("every row kept, a column cut") << 100000;
    }
    void cutsLargeSheetAcrossReads() {
        QFETCH(int, lastRow);
        QByteArray body = "<sheetData>";
        QByteArray expected = "<sheetData>";
        // For example, row 1000 gets spans 1:3 and cells A1000=3000, B1000=3001 and C1000=3002; it
        // comes out with spans 1:2 and its first two cells. Row 1500 gets spans with a leading
        // space, which is rewritten as 1:2. Row 3000 is divisible by both 1000 and 1500 and takes
        // the 1:3 form.
        for (int r = 1; r <= 100000; ++r) {
            const bool third = r % 1000 == 0;
            const QByteArray spans = third ? "1:3" : r % 1500 == 0 ? " 1:2" : "1:2";
            QByteArray row = "<row r=\"" + QByteArray::number(r) + "\" spans=\"" + spans + "\">";
            QByteArray kept = "<row r=\"" + QByteArray::number(r) + "\" spans=\"1:2\">";
            for (int c = 0; c < (third ? 3 : 2); ++c) {
                const QByteArray cell = "<c r=\"" + QByteArray(1, char('A' + c)) +
                                        QByteArray::number(r) + "\"><v>" +
                                        QByteArray::number(r * 3 + c) + "</v></c>";
                row += cell;
                if (c < 2) kept += cell;
            }
            body += row + "</row>\n";
            // Only rows up to lastRow appear in the expected text. Each dropped row takes the
            // newline before it, so exactly one newline still comes before the closing tag.
            if (r <= lastRow) {
                expected += kept + "</row>\n";
            }
        }
        body += "</sheetData>";
        expected += "</sheetData>";
        QTemporaryDir dir;
        QCOMPARE(cutSheet(dir.path(), body, lastRow, 2), worksheetXml(expected));
    }

    // The merged blocks the cut keeps are counted from the scan's record of them, or where a
    // sheet has too many to record, by a splice of its own: the count is right either way.
    void countsTheMergesKept_data() {
        QTest::addColumn<int>("merges");
        QTest::newRow("recorded") << 100;
        QTest::newRow("too many to record") << 70000;
    }
    void countsTheMergesKept() {
        QFETCH(int, merges);
        // count sets the count attribute, and listed sets how many A:B merges are written, one on
        // each row from 1 up.
        auto mergeCells = [](int count, int listed) {
            QByteArray xml = "<mergeCells count=\"" + QByteArray::number(count) + "\">";
            for (int r = 1; r <= listed; ++r) {
                const QByteArray n = QByteArray::number(r);
                xml += "<mergeCell ref=\"A" + n + ":B" + n + "\"/>";
            }
            return xml + "</mergeCells>";
        };
        // For example, 100 merges on rows 1 to 100 with lastRow 50 keep rows 1 to 50, so the
        // expected element says count 50 and lists those 50.
        const int lastRow = merges / 2;
        QTemporaryDir dir;
        QCOMPARE(cutSheet(dir.path(), "<sheetData></sheetData>" + mergeCells(merges, merges),
                          lastRow, 2),
                 worksheetXml("<sheetData></sheetData>" + mergeCells(lastRow, lastRow)));
    }

    // Renumbered formats: rows that name only formats keeping their number are copied, the
    // others rewritten, across many reads and both ways of writing (measured, then written).
    void renumbersAcrossCopiedRows() {
        QByteArray body = "<sheetData>";
        QByteArray expected = "<sheetData>";
        for (int r = 1; r <= 50000; ++r) {
            const QByteArray n = QByteArray::number(r);
            // Every 700th row names format 2, and every 900th writes format 1 as 01. Row 6300 is
            // both and takes 2.
            const QByteArray format = r % 700 == 0 ? "2" : r % 900 == 0 ? "01" : "1";
            // Format 2 maps to 3. The value 01 names format 1, which keeps its number, yet it
            // comes out written as 1.
            const QByteArray renumbered = r % 700 == 0 ? "3" : "1";
            body += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"" + format + "\"><v>" + n +
                    "</v></c></row>";
            expected += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"" + renumbered + "\"><v>" +
                        n + "</v></c></row>";
        }
        PackageBuilder b;
        b.sheets.append({QStringLiteral("S"), worksheetXml(body + "</sheetData>"), {}});
        QTemporaryDir dir;
        b.write(dir.filePath("in.xlsx"));
        const package::ZipArchive archive(dir.filePath("in.xlsx"));
        const std::uint64_t entry = *archive.find(QStringLiteral("xl/worksheets/sheet1.xml"));
        const ooxml::SheetFacts facts =
            ooxml::scanSheet(archive, entry, package::kDefaultPartBound, {});
        // The map is indexed by old number: 0 and 1 keep theirs, 2 becomes 3 and 3 becomes 2.
        const ooxml::FormatMap formats = {0, 1, 3, 2};
        // std::nullopt is passed here and the expected text keeps every row. measure returns the
        // output length and the kept merge count, and the splicer is built with that count.
        const auto measure = ooxml::SheetSplicer::measure(
            archive, entry, package::kDefaultPartBound, std::nullopt, &formats, &facts.rowGroups);
        ooxml::SheetSplicer splicer(archive, entry, package::kDefaultPartBound, std::nullopt,
                                    measure.keptMerges, &formats, &facts.rowGroups);
        QByteArray out;
        char buffer[4096];
        // Each read fills at most 4096 bytes and returns 0 at the end, so the loop drains the
        // sheet over many reads.
        while (const std::size_t n = splicer.read(buffer, sizeof buffer))
            out.append(buffer, qsizetype(n));
        QCOMPARE(out, worksheetXml(expected + "</sheetData>"));
        // The length measured beforehand must equal the bytes the splicer wrote.
        QCOMPARE(measure.size, std::uint64_t(out.size()));
    }

    // The splicer fails deep in a large sheet while libzip writes it: the write fails with the
    // splicer's reason, leaves no file and no thread behind.
    void aFailureDeepInTheSheetEndsTheWrite_data() {
        QTest::addColumn<bool>("renumber");
        QTest::addColumn<int>("sizeOff");
        QTest::addColumn<QString>("failure");
        // Row 90000 names format 5, which lies outside the two-entry map, so the failure comes far
        // into the stream.
        QTest::newRow("a cell format without a new number, past many chunks")
            << true << 0 << "The cell format \"5\" in xl/worksheets/sheet1.xml has no new number.";
        // Without renumbering every row comes through, but the size given is one byte more than
        // measured.
        QTest::newRow("not the length measured")
            << false << 1 << "A worksheet came out at a different length than measured.";
    }
    void aFailureDeepInTheSheetEndsTheWrite() {
        QFETCH(bool, renumber);
        QFETCH(int, sizeOff);
        QFETCH(QString, failure);
        // About 6 MB of rows; row 90,000 names a cell format that the map does not have.
        QByteArray body = "<sheetData>";
        for (int r = 1; r <= 100000; ++r) {
            const QByteArray n = QByteArray::number(r);
            body += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"" + (r == 90000 ? "5" : "1") +
                    "\"><v>" + n + "</v></c></row>";
        }
        PackageBuilder b;
        b.sheets.append({QStringLiteral("S"), worksheetXml(body + "</sheetData>"), {}});
        QTemporaryDir dir;
        b.write(dir.filePath("in.xlsx"));
        const package::ZipArchive archive(dir.filePath("in.xlsx"));
        const ooxml::FormatMap formats = {0, 1};

        ooxml::SplicedSheet sheet;
        sheet.archive = &archive;
        sheet.entry = *archive.find(QStringLiteral("xl/worksheets/sheet1.xml"));
        sheet.bound = package::kDefaultPartBound;
        // This is measured with no map, so format 5 does not stop the measuring; the failure comes
        // only during the write.
        const ooxml::SheetSplicer::Measure measured =
            ooxml::SheetSplicer::measure(archive, sheet.entry, sheet.bound, std::nullopt, nullptr);
        sheet.keptMerges = measured.keptMerges;
        // A sizeOff of 1 makes the size given to the source disagree with what the splicer
        // produces.
        sheet.size = measured.size + std::uint64_t(sizeOff);
        if (renumber) sheet.formats = &formats;

        // The thread count is taken before the source exists. Matching it after zip_close shows
        // that no thread the splice started is left running.
        const qsizetype threadsBefore = settledThreadCount();
        const QString target = dir.filePath("out.xlsx");
        int code = 0;
        // With ZIP_CREATE the target file is written only when zip_close runs.
        zip_t* out = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE, &code);
        QVERIFY(out);
        QString why;
        // why receives the splicer's reason when the source fails.
        zip_source_t* source = ooxml::splicedSheetSource(out, sheet, &why);
        QVERIFY(source);
        QVERIFY(zip_file_add(out, "xl/worksheets/sheet1.xml", source, 0) >= 0);
        // zip_close returns -1 because the source failed while libzip was reading it.
        QCOMPARE(zip_close(out), -1);
        QCOMPARE(settledThreadCount(), threadsBefore);
        // After a failed zip_close, libzip still holds the archive handle, and zip_discard frees
        // it without writing.
        zip_discard(out);
        QCOMPARE(why, failure);
        // Only the source file remains in the folder: no target and no leftover file from the
        // failed write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"in.xlsx"});
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSheetSplice)
#include "tst_sheetsplice.moc"
