// The OOXML engine's removal of unused and duplicate cell formats, on packages written here:
// the styles part and the sheets as they must come out, byte for byte, what is reported, and
// when the formats are left as they are.

#include <QTemporaryDir>
#include <QtTest>

#include "reduce/TrimAndSave.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/engines/ooxml/PackageBuilder.h"

// Registers FormatCounts with Qt's meta-type system so it can be a column of test data in
// removesAndMerges_data and be read back with QFETCH.
Q_DECLARE_METATYPE(FormatCounts)

namespace QTest {
// Lets QCOMPARE print an optional FormatCounts readably when a comparison fails, as "2 cell
// formats, 2 named styles", or "none" when it is empty.
template <>
inline char* toString(const std::optional<FormatCounts>& counts) {
    // Delegates to the QString overload of QTest::toString, which allocates the character buffer
    // the test framework expects back.
    return counts ? QTest::toString(QStringLiteral("%1 cell formats, %2 named styles")
                                        .arg(counts->cellFormats)
                                        .arg(counts->namedStyles))
                  : QTest::toString(QStringLiteral("none"));
}
}  // namespace QTest

namespace {

// The pieces of the styles part. The cell formats (cellXfs):
//   0 plain; 1 yellow fill; 2 number format 164; 3 as 1, written otherwise; 4 in the named
//   style "Custom A" (bold); 5 number format 165, italic, thin border, centred; 6 in the named
//   style "Custom B" (red fill); 7 as 1 with its alignment at the defaults; 8 as 1 unlocked.
// Named styles: "Normal" and "Good" (built in), "Custom A" and "Custom B".
const QByteArray kNf164 = "<numFmt numFmtId=\"164\" formatCode=\"0.000\"/>";
// Only cell format 5 uses it, and every sheet body puts 5 in row 50 below the cut, so it survives
// only in the "used through a row" case.
const QByteArray kNf165 = "<numFmt numFmtId=\"165\" formatCode=\"#,##0.0\"/>";
// No cell format names 166; only the pivot table's data field does, which is why it stays in that
// case alone.
const QByteArray kNf166 = "<numFmt numFmtId=\"166\" formatCode=\"0.0%\"/>";
const QByteArray kNf167 = "<numFmt numFmtId=\"167\" formatCode=\"0.0000\"/>";  // a dxf's
// Fonts 1 (bold) and 2 (italic) are reached only through named styles or format 5, so the expected
// outputs renumber the italic font to 1 wherever the bold one goes.
const QByteArray kFont0 = "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>";
const QByteArray kFont1 = "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>";
const QByteArray kFont2 = "<font><i/><sz val=\"11\"/><name val=\"Calibri\"/></font>";
const QByteArray kFill0 = "<fill><patternFill patternType=\"none\"/></fill>";
// Fills 0 and 1 stay in every expected output even where no format uses them; only fills from 2 up
// are dropped or renumbered.
const QByteArray kFill1 = "<fill><patternFill patternType=\"gray125\"/></fill>";
const QByteArray kFill2 =
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>";
const QByteArray kFill3 =
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFF0000\"/></patternFill></fill>";
const QByteArray kBorder0 = "<border><left/><right/><top/><bottom/><diagonal/></border>";
// Only format 5 uses border 1.
const QByteArray kBorder1 =
    "<border><left style=\"thin\"/><right/><top/><bottom/><diagonal/></border>";
// These cellStyleXfs entries back the named styles: 0 Normal, 1 Custom A (bold font 1), 2 Custom B
// (red fill 3), 3 Good (italic font 2).
const QByteArray kStyleXf0 = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
const QByteArray kStyleXf1 = "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>";
const QByteArray kStyleXf2 = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\"/>";
const QByteArray kStyleXf3 = "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\"/>";
const QByteArray kXf0 = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
const QByteArray kXf1 =
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>";
const QByteArray kXf2 =
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>";
// The engine must read format 3 as equal to 1 although its text differs: the attributes are in
// another order, fontId, borderId and xfId are missing, applyFill is "true" and numFmtId is "00".
// In the duplicate case, where 1 itself is unused, the merged entry is written as 3 is.
const QByteArray kXf3 = "<xf fillId=\"2\" applyFill=\"true\" numFmtId=\"00\"/>";
const QByteArray kXf4 = "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"1\"/>";
const QByteArray kXf5 =
    "<xf numFmtId=\"165\" fontId=\"2\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
    "applyBorder=\"1\"><alignment horizontal=\"center\"/></xf>";
const QByteArray kXf6 = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\" xfId=\"2\"/>";
// Format 7 spells out alignment at its defaults, so it too counts as a copy of 1.
const QByteArray kXf7 =
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\">"
    "<alignment horizontal=\"general\" wrapText=\"0\"/></xf>";
// Format 8 differs from 1 only by being unlocked, so it has to stay a format of its own.
const QByteArray kXf8 =
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\">"
    "<protection locked=\"0\"/></xf>";
// Normal and Good carry a builtinId and appear in every expected output. Custom A and Custom B
// stay only when a kept format, a table column or a macro-enabled workbook needs them.
const QByteArray kNormal = "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>";
const QByteArray kCustomA = "<cellStyle name=\"Custom A\" xfId=\"1\"/>";
const QByteArray kCustomB = "<cellStyle name=\"Custom B\" xfId=\"2\"/>";
const QByteArray kGood = "<cellStyle name=\"Good\" xfId=\"3\" builtinId=\"26\"/>";
// The differential format names number format 167, so every expected output keeps 167. Its fill is
// written inline, so it does not keep fill 3.
const QByteArray kTail =
    "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"167\" formatCode=\"0.0000\"/><fill><patternFill>"
    "<bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf></dxfs><tableStyles count=\"0\" "
    "defaultTableStyle=\"TableStyleMedium2\" defaultPivotStyle=\"PivotStyleLight16\"/>";

// Builds a collection element whose count attribute equals the number of entries; for example,
// list("fonts", {kFont0}) gives <fonts count="1">…</fonts>. An empty list yields nothing at all,
// so that element is left out entirely.
QByteArray list(const char* name, const QList<QByteArray>& entries) {
    if (entries.isEmpty()) return {};
    QByteArray out =
        "<" + QByteArray(name) + " count=\"" + QByteArray::number(entries.size()) + "\">";
    for (const QByteArray& e : entries) out += e;
    return out + "</" + name + ">";
}

// Assembles a whole styles part in the order the engine must write it: the collections, then
// kTail, then any extra markup. Expected outputs are compared byte for byte, so the declaration,
// its CRLF and this element order all have to match.
QByteArray stylesXml(const QList<QByteArray>& numFmts, const QList<QByteArray>& fonts,
                     const QList<QByteArray>& fills, const QList<QByteArray>& borders,
                     const QList<QByteArray>& styleXfs, const QList<QByteArray>& xfs,
                     const QList<QByteArray>& cellStyles, const QByteArray& extra = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           list("numFmts", numFmts) + list("fonts", fonts) + list("fills", fills) +
           list("borders", borders) + list("cellStyleXfs", styleXfs) + list("cellXfs", xfs) +
           list("cellStyles", cellStyles) + kTail + extra + "</styleSheet>";
}

// Every test starts from these source styles: four number formats, three fonts, four fills, two
// borders, four style formats, nine cell formats and four named styles. That is where the before
// counts of {9, 4} come from.
QByteArray sourceStyles(const QByteArray& extra = {}) {
    return stylesXml({kNf164, kNf165, kNf166, kNf167}, {kFont0, kFont1, kFont2},
                     {kFill0, kFill1, kFill2, kFill3}, {kBorder0, kBorder1},
                     {kStyleXf0, kStyleXf1, kStyleXf2, kStyleXf3},
                     {kXf0, kXf1, kXf2, kXf3, kXf4, kXf5, kXf6, kXf7, kXf8},
                     {kNormal, kCustomA, kCustomB, kGood}, extra);
}

// A sheet whose block of values is A1:B2, with the formats given to its cells; below it a row and
// a cell that the cut removes, formatted with 5 and 6.
QByteArray sheetBody(const QByteArray& a1, const QByteArray& b2, const QByteArray& extra = {},
                     const QByteArray& head = {}) {
    // Row 50 carries format 5 and its cell Z50 carries format 6. Both lie outside the A1:B2 block,
    // so the cut removes them, along with any format used only there.
    return head + "<sheetData><row r=\"1\"><c r=\"A1\"" + a1 +
           "><v>1</v></c></row><row r=\"2\"><c "
           "r=\"B2\"" +
           b2 +
           "><v>2</v></c></row><row r=\"50\" s=\"5\" customFormat=\"1\"><c "
           "r=\"Z50\" s=\"6\"/></row></sheetData>" +
           extra;
}
// What sheetBody should become after the cut: the same text with row 50 gone. Callers pass the s
// attributes as renumbered.
QByteArray cutBody(const QByteArray& a1, const QByteArray& b2, const QByteArray& extra = {},
                   const QByteArray& head = {}) {
    return head + "<sheetData><row r=\"1\"><c r=\"A1\"" + a1 +
           "><v>1</v></c></row><row r=\"2\"><c "
           "r=\"B2\"" +
           b2 + "><v>2</v></c></row></sheetData>" + extra;
}

// Returns the uncompressed data of the first entry with this name, or an empty array if there is
// none, so a missing part fails a comparison against expected content.
QByteArray entryData(const QString& package, const QByteArray& name) {
    for (const StoredEntry& e : readZip(package)) {
        if (e.name == name) return e.data;
    }
    return {};
}

// Returns the entry's compressed bytes, so tests can check that a part was copied as stored rather
// than compressed again.
QByteArray compressedEntry(const QString& package, const QByteArray& name) {
    for (const StoredEntry& e : readZip(package)) {
        if (e.name == name) return e.compressed;
    }
    return {};
}

// What the save did with the formats.
FormatReport reduce(const QString& source, const QString& target, bool keepFormats = false) {
    // With keepFormats set, the engine copies the styles part untouched and renumbers nothing, as
    // keepFormatsLeavesStylesAsTheyAre checks.
    OoxmlOptions options;
    options.keepFormats = keepFormats;
    // Each call builds its own engine with these options and returns only the format report from
    // the save's result.
    return trimAndSave(*makeOoxmlEngine(options), source, target).formats;
}

// The table refers to named style "Custom B" only by name, through dataCellStyle on column b. No
// cell format uses that style, so only the table keeps it.
const QByteArray kTable =
    "<?xml version=\"1.0\"?><table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
    "2006/main\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:B2\"><tableColumns count=\"2\">"
    "<tableColumn id=\"1\" name=\"a\"/><tableColumn id=\"2\" name=\"b\" dataCellStyle=\"Custom "
    "B\"/>"
    "</tableColumns></table>";
// Its Id, rIdT1, matches the tablePart r:id in the table case's sheet body.
const QByteArray kTableRelationship =
    "<Relationship Id=\"rIdT1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/table\" Target=\"../tables/table1.xml\"/>";

// The pivot table's data field names number format 166 by id, which no cell format uses.
const QByteArray kPivotTable =
    "<?xml version=\"1.0\"?><pivotTableDefinition xmlns=\"http://schemas.openxmlformats.org/"
    "spreadsheetml/2006/main\" name=\"P\" cacheId=\"1\"><location ref=\"D1:E3\" "
    "firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/><dataFields count=\"1\">"
    "<dataField name=\"Sum\" fld=\"1\" baseField=\"0\" baseItem=\"0\" numFmtId=\"166\"/>"
    "</dataFields></pivotTableDefinition>";
// Its target matches the part name the pivot case adds, so the sheet's relationship leads to that
// part.
const QByteArray kPivotRelationship =
    "<Relationship Id=\"rIdP1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/pivotTable\" Target=\"../pivotTables/pivotTable1.xml\"/>";

}  // namespace

// Each test builds a package with PackageBuilder, reduces it with the OOXML engine, and inspects
// the zip entries of the result and the format report.
class TestOoxmlFormats : public QObject {
    Q_OBJECT

  private slots:
    // The styles part and the sheet as they come out, literally; every other entry as stored.
    void removesAndMerges_data() {
        // The sheet's body before the cut, which worksheetXml wraps into a whole worksheet part.
        QTest::addColumn<QByteArray>("body");
        // Relationship elements for the sheet; empty when the case needs no related part.
        QTest::addColumn<QByteArray>("sheetRelationships");
        QTest::addColumn<QByteArray>("partName");  // a part the relationships lead to
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("bodyOut");
        // The full styles part expected back, compared byte for byte.
        QTest::addColumn<QByteArray>("stylesOut");
        // The counts the report must give after the save.
        QTest::addColumn<FormatCounts>("after");

        // Only 1 is used where the cut keeps: 5 and 6 went with the rows below. The custom named
        // styles go, the built-in ones stay (Good keeps the italic font); the number formats go
        // but the one a differential format names.
        QTest::newRow("unused")
            << sheetBody(" s=\"1\"", "") << QByteArray() << QByteArray() << QByteArray()
            << cutBody(" s=\"1\"", "")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                   "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                   "main\"><numFmts count=\"1\"><numFmt numFmtId=\"167\" formatCode=\"0.0000\"/>"
                   "</numFmts><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
                   "</font><font><i/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                   "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill>"
                   "<patternFill patternType=\"gray125\"/></fill><fill><patternFill "
                   "patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
                   "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
                   "<diagonal/></border></borders><cellStyleXfs count=\"2\"><xf numFmtId=\"0\" "
                   "fontId=\"0\" fillId=\"0\" borderId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" "
                   "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf "
                   "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf "
                   "numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" "
                   "applyFill=\"1\"/></cellXfs><cellStyles count=\"2\"><cellStyle "
                   "name=\"Normal\" xfId=\"0\" builtinId=\"0\"/><cellStyle name=\"Good\" "
                   "xfId=\"1\" builtinId=\"26\"/></cellStyles>") +
                   kTail + "</styleSheet>"
            << FormatCounts{2, 2};

        // 3 and 7 are 1 written otherwise; 8 differs in its protection.
        QTest::newRow("duplicate")
            << sheetBody(" s=\"3\"", " s=\"7\"", {},
                         "<cols><col min=\"2\" max=\"2\" style=\"8\"/></cols>")
            << QByteArray() << QByteArray() << QByteArray()
            << cutBody(" s=\"1\"", " s=\"1\"", {},
                       "<cols><col min=\"2\" max=\"2\" style=\"2\"/></cols>")
            << stylesXml(
                   {kNf167}, {kFont0, kFont2}, {kFill0, kFill1, kFill2}, {kBorder0},
                   {kStyleXf0, "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0, kXf3, kXf8},
                   {kNormal, "<cellStyle name=\"Good\" xfId=\"1\" builtinId=\"26\"/>"})
            << FormatCounts{3, 2};

        // A row's format in the kept block: its font, border and number format stay.
        QTest::newRow("used through a row")
            << QByteArray(
                   "<sheetData><row r=\"1\" s=\"5\" customFormat=\"1\"><c r=\"A1\"><v>1</v>"
                   "</c></row><row r=\"9\" s=\"6\" customFormat=\"1\"/></sheetData>")
            << QByteArray() << QByteArray() << QByteArray()
            << QByteArray(
                   "<sheetData><row r=\"1\" s=\"1\" customFormat=\"1\"><c r=\"A1\"><v>1</v>"
                   "</c></row></sheetData>")
            << stylesXml(
                   {kNf165, kNf167}, {kFont0, kFont2}, {kFill0, kFill1}, {kBorder0, kBorder1},
                   {kStyleXf0, "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0,
                    "<xf numFmtId=\"165\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
                    "applyBorder=\"1\"><alignment horizontal=\"center\"/></xf>"},
                   {kNormal, "<cellStyle name=\"Good\" xfId=\"1\" builtinId=\"26\"/>"})
            << FormatCounts{2, 2};

        // A column's format keeps its named style, whose font stays.
        QTest::newRow("used through a column and a named style")
            << sheetBody("", "", {},
                         "<cols><col min=\"1\" max=\"3\" width=\"9\" style=\"4\" "
                         "customWidth=\"1\"/></cols>")
            << QByteArray() << QByteArray()
            << QByteArray()
            // Column C is formatted past the data in A1:B2: the definition ends at B.
            << cutBody("", "", {},
                       "<cols><col min=\"1\" max=\"2\" width=\"9\" style=\"1\" "
                       "customWidth=\"1\"/></cols>")
            << stylesXml(
                   {kNf167}, {kFont0, kFont1, kFont2}, {kFill0, kFill1}, {kBorder0},
                   {kStyleXf0, kStyleXf1,
                    "<xf numFmtId=\"0\" fontId=\"2\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0, kXf4},
                   {kNormal, kCustomA, "<cellStyle name=\"Good\" xfId=\"2\" builtinId=\"26\"/>"})
            << FormatCounts{2, 3};

        // A table names "Custom B": it stays, with its fill, though no cell format uses it.
        QTest::newRow("named style used by a table column")
            << sheetBody("", "", "<tableParts count=\"1\"><tablePart r:id=\"rIdT1\"/></tableParts>")
            << kTableRelationship << QByteArray("xl/tables/table1.xml") << kTable
            << cutBody("", "", "<tableParts count=\"1\"><tablePart r:id=\"rIdT1\"/></tableParts>")
            << stylesXml(
                   {kNf167}, {kFont0, kFont2}, {kFill0, kFill1, kFill3}, {kBorder0},
                   {kStyleXf0, "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\"/>",
                    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0},
                   {kNormal, "<cellStyle name=\"Custom B\" xfId=\"1\"/>",
                    "<cellStyle name=\"Good\" xfId=\"2\" builtinId=\"26\"/>"})
            << FormatCounts{1, 3};

        // 164 is used, 165 only below the cut, 166 nowhere, 167 by a differential format.
        QTest::newRow("number formats")
            << sheetBody("", " s=\"2\"") << QByteArray() << QByteArray() << QByteArray()
            << cutBody("", " s=\"1\"")
            << stylesXml(
                   {kNf164, kNf167}, {kFont0, kFont2}, {kFill0, kFill1}, {kBorder0},
                   {kStyleXf0, "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0, kXf2},
                   {kNormal, "<cellStyle name=\"Good\" xfId=\"1\" builtinId=\"26\"/>"})
            << FormatCounts{2, 2};

        // 2 is used right of the block and below it, but nowhere in it: it goes.
        QTest::newRow("used beside and below the block only")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"K1\" "
                   "s=\"2\"/></row><row r=\"2\"><c r=\"B2\" s=\"1\"><v>2</v></c></row>"
                   "<row r=\"9\"><c r=\"A9\" s=\"2\"/></row></sheetData>")
            << QByteArray() << QByteArray() << QByteArray()
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row "
                   "r=\"2\"><c r=\"B2\" s=\"1\"><v>2</v></c></row></sheetData>")
            << stylesXml(
                   {kNf167}, {kFont0, kFont2}, {kFill0, kFill1, kFill2}, {kBorder0},
                   {kStyleXf0, "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0, kXf1},
                   {kNormal, "<cellStyle name=\"Good\" xfId=\"1\" builtinId=\"26\"/>"})
            << FormatCounts{2, 2};

        // A pivot table names 166 by id for a data field: it stays.
        QTest::newRow("number format of a pivot table")
            << sheetBody("", "") << kPivotRelationship
            << QByteArray("xl/pivotTables/pivotTable1.xml") << kPivotTable << cutBody("", "")
            << stylesXml(
                   {kNf166, kNf167}, {kFont0, kFont2}, {kFill0, kFill1}, {kBorder0},
                   {kStyleXf0, "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\"/>"},
                   {kXf0}, {kNormal, "<cellStyle name=\"Good\" xfId=\"1\" builtinId=\"26\"/>"})
            << FormatCounts{1, 2};
    }
    // Builds a one-sheet package from the row and reduces it. It then checks the report, the
    // styles part and the sheet against the row, and checks that every other entry kept its name,
    // position and compressed bytes.
    void removesAndMerges() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, sheetRelationships);
        QFETCH(QByteArray, partName);
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, bodyOut);
        QFETCH(QByteArray, stylesOut);
        QFETCH(FormatCounts, after);
        PackageBuilder b;
        b.styles = sourceStyles();
        // The sheet is named S and takes its relationships from the row; an empty array means it
        // has none.
        b.sheets.append({QStringLiteral("S"), worksheetXml(body), sheetRelationships});
        // Only the table and pivot cases give a part name, so the other cases add no extra part.
        if (!partName.isEmpty()) {
            b.extraParts.append({partName, part});
        }
        QTemporaryDir dir;
        const QString source = dir.filePath("in.xlsx");
        const QString target = dir.filePath("out.xlsx");
        b.write(source);
        // keepFormats stays false, so unused formats are removed and duplicates merged.
        const FormatReport report = reduce(source, target);
        QCOMPARE(report.leftAsTheyAre, QString());
        // The before counts are nine cell formats and four named styles in every case, since every
        // case starts from sourceStyles.
        QCOMPARE(report.before, std::optional<FormatCounts>(FormatCounts{9, 4}));
        QCOMPARE(report.after, std::optional<FormatCounts>(after));
        QCOMPARE(entryData(target, "xl/styles.xml"), stylesOut);
        // Wrapped in the same worksheetXml envelope, so only the body may differ.
        QCOMPARE(entryData(target, "xl/worksheets/sheet1.xml"), worksheetXml(bodyOut));
        // Every other entry as it was stored.
        const QList<StoredEntry> before = readZip(source);
        // Entries are compared index by index, so a zip with the same contents in another order
        // fails too.
        const QList<StoredEntry> out = readZip(target);
        QCOMPARE(out.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(out[i].name, before[i].name);
            // Only these two parts may be rewritten; every other entry must keep its exact
            // compressed bytes.
            if (before[i].name != "xl/styles.xml" && before[i].name != "xl/worksheets/sheet1.xml") {
                QVERIFY2(out[i].compressed == before[i].compressed, before[i].name.constData());
            }
        }
    }

    // A sheet the cut leaves alone is rewritten only for the new numbers: the attributes that
    // name formats change, every other byte stays.
    void sheetWithoutSurplusIsOnlyRenumbered() {
        // The plain sheet holds nothing beyond its data but uses formats 8 (column and A1), 5 (row
        // 1), 0 (C1) and 2 (B2). It also has CRLF breaks, a single-quoted attribute, an extra
        // namespace and a formula, and all of these must come out unchanged.
        const QByteArray plainIn = worksheetXml(
            "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>\r\n<dimension ref=\"A1:C2\"/>"
            "<cols><col min=\"1\" max=\"1\" width=\"20\" style=\"8\" customWidth=\"1\"/></cols>"
            "<sheetData>\r\n  <row r=\"1\" spans=\"1:9\" s=\"5\" customFormat=\"1\" "
            "x14ac:dyDescent="
            "\"0.25\" xmlns:x14ac=\"urn:x\"><c r=\"A1\" s='8' t=\"s\"><v>0</v></c><c r=\"C1\" "
            "s=\"0\"><f>1+1</f><v>2</v></c></row>\r\n  <row r=\"2\"><c r=\"B2\" s=\"2\"><v>3</v>"
            "</c></row>\r\n</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A2\"/></mergeCells>"
            "<pageMargins left=\"0.7\"/>");
        // Built from plainIn by editing only the attributes that name 5 and 8, so any other byte
        // the engine changes fails the comparison; the single quotes of s='8' must survive as
        // well.
        QByteArray plainOut = plainIn;
        // 0 and 2 keep their numbers; 3 is 1 written otherwise, so 5 becomes 3 and 8 becomes 4.
        plainOut.replace("style=\"8\"", "style=\"4\"")
            .replace("spans=\"1:9\" s=\"5\"", "spans=\"1:9\" s=\"3\"")
            .replace("s='8'", "s='4'");
        PackageBuilder b;
        b.styles = sourceStyles();
        // A1 of the plain sheet is shared string 0, so the package needs one shared string.
        b.sharedStrings = {QStringLiteral("x")};
        // The cut sheet uses formats 1 and 3. Together with the plain sheet's 0, 2, 5 and 8, that
        // leaves five formats once 3 joins 1.
        b.sheets.append(
            {QStringLiteral("Cut"), worksheetXml(sheetBody(" s=\"1\"", " s=\"3\"")), {}});
        b.sheets.append({QStringLiteral("Plain"), plainIn, {}});
        QTemporaryDir dir;
        const QString source = dir.filePath("in.xlsx");
        const QString target = dir.filePath("out.xlsx");
        b.write(source);
        const FormatReport report = reduce(source, target);
        // Five cell formats (old 0, 1, 2, 5 and 8) and the two built-in named styles.
        QCOMPARE(report.after, std::optional<FormatCounts>(FormatCounts{5, 2}));
        QCOMPARE(entryData(target, "xl/worksheets/sheet2.xml"), plainOut);
        // In the cut sheet, B2's format 3 is written as 1, since the two merged.
        QCOMPARE(entryData(target, "xl/worksheets/sheet1.xml"),
                 worksheetXml(cutBody(" s=\"1\"", " s=\"1\"")));
    }

    // --keep-formats: the styles part is copied as stored and nothing is renumbered.
    void keepFormatsLeavesStylesAsTheyAre() {
        PackageBuilder b;
        b.styles = sourceStyles();
        // Formats 3 and 7 would merge into 1 if formats were reduced; here they must keep their
        // numbers.
        b.sheets.append({QStringLiteral("S"), worksheetXml(sheetBody(" s=\"3\"", " s=\"7\"")), {}});
        QTemporaryDir dir;
        const QString source = dir.filePath("in.xlsx");
        const QString target = dir.filePath("out.xlsx");
        b.write(source);
        // With keepFormats the report gives no counts and no reason.
        const FormatReport report = reduce(source, target, true);
        QVERIFY(!report.before);
        QVERIFY(!report.after);
        QCOMPARE(report.leftAsTheyAre, QString());
        // Equal compressed bytes show the styles part was copied as stored.
        QCOMPARE(compressedEntry(target, "xl/styles.xml"),
                 compressedEntry(source, "xl/styles.xml"));
        // The cut still drops row 50, but s="3" and s="7" stay as written.
        QCOMPARE(entryData(target, "xl/worksheets/sheet1.xml"),
                 worksheetXml(cutBody(" s=\"3\"", " s=\"7\"")));
    }

    // A workbook with macros keeps its named styles: a macro may apply any of them by name.
    void macrosKeepNamedStyles() {
        PackageBuilder b;
        // This content type, together with the VBA project and its workbook relationship below,
        // makes the workbook one with macros.
        b.workbookType = QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml");
        b.styles = sourceStyles();
        b.sheets.append({QStringLiteral("S"), worksheetXml(sheetBody(" s=\"1\"", "")), {}});
        b.extraParts.append({"xl/vbaProject.bin", QByteArray(64, 'v'), true});
        b.extraWorkbookRelations =
            "<Relationship Id=\"rIdV\" Type=\"http://schemas.microsoft.com/office/2006/"
            "relationships/vbaProject\" Target=\"vbaProject.bin\"/>";
        QTemporaryDir dir;
        const QString source = dir.filePath("in.xlsm");
        const QString target = dir.filePath("out.xlsm");
        b.write(source);
        const FormatReport report = reduce(source, target);
        // Cell formats still shrink to 0 and 1, but all four named styles stay, and with them
        // fonts 1 and 2 and fill 3 that their style formats name. Unused number formats and border
        // 1 still go.
        QCOMPARE(report.after, std::optional<FormatCounts>(FormatCounts{2, 4}));
        QCOMPARE(entryData(target, "xl/styles.xml"),
                 stylesXml({kNf167}, {kFont0, kFont1, kFont2}, {kFill0, kFill1, kFill2, kFill3},
                           {kBorder0}, {kStyleXf0, kStyleXf1, kStyleXf2, kStyleXf3}, {kXf0, kXf1},
                           {kNormal, kCustomA, kCustomB, kGood}));
    }

    // What the engine cannot follow leaves the formats as they are, says why, and the cut goes on.
    void notTaken_data() {
        // Selects how notTaken spoils the package.
        QTest::addColumn<QString>("kind");
        // A fragment that the report's reason must contain.
        QTest::addColumn<QString>("reason");
        // When true, both counts are given and equal; when false, neither is given.
        QTest::addColumn<bool>("counted");  // the styles part could still be read
        QTest::newRow("an extension of a sheet naming a format by number")
            << "sheet extension"
            << "holds an extension that names cell formats by number" << true;
        QTest::newRow("an extension of the styles part naming a format by number")
            << "styles extension"
            << "holds an extension that names cell formats by number" << false;
        QTest::newRow("a styles part that is not well-formed") << "malformed"
                                                               << "is not well-formed XML" << false;
        QTest::newRow("a styles part of another namespace")
            << "namespace"
            << "is not a styles part this engine knows" << false;
        QTest::newRow("a sheet whose cells the engine does not read")
            << "dialog sheet"
            << "whose cells this engine does not read" << true;
        QTest::newRow("a revision history") << "revisions"
                                            << "keeps a revision history" << true;
        QTest::newRow("another part related to the styles part")
            << "relationship"
            << "refers to the styles part in a way this engine does not know" << true;
        QTest::newRow("a cell naming a format the styles part does not have")
            << "missing format"
            << "names the cell format 40, which the styles part does not have" << true;
        QTest::newRow("a cell format naming a font the styles part does not have")
            << "missing font"
            << "names the font 9, which it does not have" << true;
    }
    // Starts from the package removesAndMerges uses, with A1 on format 3 so that a merge into 1
    // would show. It spoils one thing per case, then checks the reason, the counts, the untouched
    // styles part and the still-cut sheet.
    void notTaken() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(bool, counted);
        PackageBuilder b;
        b.styles = sourceStyles();
        QByteArray body = sheetBody(" s=\"3\"", "");
        QByteArray relationships;
        // The extension names format 3 by number inside the sheet's extLst.
        if (kind == "sheet extension") {
            body +=
                "<extLst><ext uri=\"{00000000-0000-0000-0000-000000000001}\" "
                "xmlns:q=\"urn:q\"><q:styled s=\"3\"/></ext></extLst>";
        } else if (kind == "styles extension") {
            // The extension goes after kTail inside the styles part and refers to xfId 4.
            b.styles = sourceStyles(
                "<extLst><ext uri=\"{1}\" xmlns:q=\"urn:q\"><q:x xfId=\"4\"/>"
                "</ext></extLst>");
        } else if (kind == "malformed") {
            // Turning </fonts> into </font> leaves the fonts element unclosed, so the part is not
            // well-formed XML.
            b.styles = sourceStyles().replace("</fonts>", "</font>");
        } else if (kind == "namespace") {
            // The styles part contains the main namespace only once, so this moves its root
            // element into a namespace the engine does not know.
            b.styles = sourceStyles().replace("2006/main", "2006/other");
        } else if (kind == "dialog sheet") {
            // A second sheet of the dialogsheet kind, whose cells the engine does not read, so it
            // cannot know which formats they use.
            b.sheets.append({QStringLiteral("Dialog"),
                             "<dialogsheet xmlns=\"http://schemas.openxmlformats.org/"
                             "spreadsheetml/2006/main\"/>",
                             {},
                             QStringLiteral("dialogsheet")});
        } else if (kind == "relationship") {
            // A sheet relationship of an unknown type pointing at the styles part.
            relationships =
                "<Relationship Id=\"rIdX\" Type=\"urn:example:formats\" Target=\"../styles.xml\"/>";
        } else if (kind == "revisions") {
            // A revision history: a workbook relationship to revisionHeaders plus the part it
            // leads to.
            b.extraWorkbookRelations =
                "<Relationship Id=\"rIdR\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/revisionHeaders\" "
                "Target=\"revisions/revisionHeaders.xml\"/>";
            b.extraParts.append(PackageEntry{"xl/revisions/revisionHeaders.xml",
                                             "<headers xmlns=\"http://schemas.openxmlformats.org/"
                                             "spreadsheetml/2006/main\" guid=\"{0}\"/>"});
        } else if (kind == "missing format") {
            // The source has cell formats 0 to 8 only, so 40 names none of them.
            body = sheetBody(" s=\"40\"", "");
        } else if (kind == "missing font") {
            // replace changes every match, so formats 1, 7 and 8, which all begin with this text,
            // now name font 9 while the fonts run from 0 to 2; A1 uses format 1.
            b.styles = sourceStyles().replace("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\"",
                                              "<xf numFmtId=\"0\" fontId=\"9\" fillId=\"2\"");
            body = sheetBody(" s=\"1\"", "");
        }
        // prepend puts S first, ahead of the Dialog sheet appended above, so the checks below read
        // S as xl/worksheets/sheet1.xml.
        b.sheets.prepend({QStringLiteral("S"), worksheetXml(body), relationships});
        QTemporaryDir dir;
        const QString source = dir.filePath("in.xlsx");
        const QString target = dir.filePath("out.xlsx");
        b.write(source);
        const FormatReport report = reduce(source, target);
        // The reason is matched as a fragment of the report, and the whole report is printed if it
        // is missing.
        QVERIFY2(report.leftAsTheyAre.contains(reason), qPrintable(report.leftAsTheyAre));
        // Where the styles part could be read, the counts are given but unchanged; otherwise
        // neither count is given.
        if (counted) {
            QCOMPARE(report.before, std::optional<FormatCounts>(FormatCounts{9, 4}));
            QCOMPARE(report.after, report.before);
        } else {
            QVERIFY(!report.before);
            QVERIFY(!report.after);
        }
        // The styles part must be copied as stored in every case.
        QCOMPARE(compressedEntry(target, "xl/styles.xml"),
                 compressedEntry(source, "xl/styles.xml"));
        // The cut still happens, and nothing is renumbered.
        const QByteArray sheet = entryData(target, "xl/worksheets/sheet1.xml");
        // Row 50 is gone, so the cut went ahead although the formats were left alone.
        QVERIFY(!sheet.contains("r=\"50\""));
        // Each case's A1 format stays as written: 40, 1, or 3, which would otherwise have merged
        // into 1.
        QVERIFY(sheet.contains(kind == "missing format" ? "s=\"40\""
                               : kind == "missing font" ? "s=\"1\""
                                                        : "s=\"3\""));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOoxmlFormats)
#include "tst_ooxmlformats.moc"
