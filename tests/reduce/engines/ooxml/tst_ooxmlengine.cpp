// The OOXML engine behind the automation interface, on packages written here: the trim's
// cut, every other entry copied as stored, the extents it reports, and what it refuses.

#include <QTemporaryDir>
#include <QtTest>

#include "reduce/RecordingProgress.h"
#include "reduce/ReduceProgress.h"
#include "reduce/TrimAndSave.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/compound/CompoundFixture.h"
#include "reduce/engines/ooxml/FidelityPackage.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/package/PackageErrors.h"
#include "support/ThreadCount.h"

namespace {

// Main-part content types for the four workbook kinds the engine is expected to take. Tests hand
// them to PackageBuilder::workbookType or fidelity::package.
const QString kXlsx =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString kXltx =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
const QString kXlsm = QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml");
const QString kXltm = QStringLiteral("application/vnd.ms-excel.template.macroEnabled.main+xml");

// Runs one whole trim and save with a fresh engine, using default OoxmlOptions unless a test
// passes its own.
void reduce(const QString& source, const QString& target, OoxmlOptions options = {}) {
    trimAndSave(*makeOoxmlEngine(options), source, target);
}

// The inflated bytes of one entry of a package, empty when it has none of that name.
QByteArray entryData(const QString& package, const QByteArray& name) {
    // Reads and inflates the whole package on every call, and the first entry whose name matches
    // exactly wins.
    for (const StoredEntry& e : readZip(package)) {
        if (e.name == name) return e.data;
    }
    return {};
}

// Filled extents count content only, while used extents also count formatting, heights and hidden
// or grouped columns, as the extents rows show.
struct Extents {
    int filledRow, filledColumn, usedRow, usedColumn;
};

// Reports the first worksheet only. The used extents are read outside the try, so a failure there
// fails the test. A lastFilled call that throws leaves 0 for that figure, and the row "formatting
// alone fills nothing" expects 0 and 0.
Extents extentsOf(const QString& path) {
    auto application = makeOoxmlEngine()->createApplication();
    auto sheet = application->openWorkbook(path, false).worksheet(1);
    Extents e{0, 0, sheet->lastUsedRow(), sheet->lastUsedColumn()};
    try {
        e.filledRow = sheet->lastFilledRow();
        e.filledColumn = sheet->lastFilledColumn();
    } catch (const AutomationError&) {
    }
    return e;
}

}  // namespace

// Each slot writes its packages into its own QTemporaryDir, so a directory listing at the end
// shows exactly what the engine wrote there.
class TestOoxmlEngine : public QObject {
    Q_OBJECT

  private slots:
    // Every entry but the cut sheet keeps its name, place, method and compressed bytes; the cut
    // sheet is exactly the source less the surplus; the other sheets are copied as they are.
    // An entry stored uncompressed is deflated, its content the same, unless it is a picture
    // compressed in its own format.
    void keepsEverythingButTheSurplus_data() {
        // One row per workbook type, with macros set only for the two macro-enabled types.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("workbookType");
        QTest::addColumn<bool>("macros");
        QTest::newRow("xlsx") << "xlsx" << kXlsx << false;
        QTest::newRow("xlsm with a VBA project") << "xlsm" << kXlsm << true;
        QTest::newRow("xltx template") << "xltx" << kXltx << false;
        QTest::newRow("xltm template") << "xltm" << kXltm << true;
    }
    // Compares source and target entry by entry at the same index, so an entry that is reordered,
    // added or dropped fails the test.
    void keepsEverythingButTheSurplus() {
        QFETCH(QString, extension);
        QFETCH(QString, workbookType);
        QFETCH(bool, macros);
        QTemporaryDir dir;
        const QString source = dir.filePath("book." + extension);
        const QString target = dir.filePath("out." + extension);
        fidelity::package(workbookType, macros).write(source);
        reduce(source, target);

        const QList<StoredEntry> before = readZip(source);
        const QList<StoredEntry> after = readZip(target);
        // Equal counts must hold first, since the loop indexes both lists by the source's
        // positions.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].name, before[i].name);
            // The VBA project is the one entry whose method may change. It must be stored in the
            // source and come out deflated, with the same inflated bytes.
            if (before[i].name == "xl/vbaProject.bin") {
                QCOMPARE(before[i].method, ZIP_CM_STORE);
                QCOMPARE(after[i].method, ZIP_CM_DEFLATE);
                QCOMPARE(after[i].data, before[i].data);
                continue;
            }
            QCOMPARE(after[i].method, before[i].method);
            // Only the first sheet is cut, and it must equal fidelity::dataSheetOut() exactly.
            if (before[i].name == "xl/worksheets/sheet1.xml") {
                QCOMPARE(after[i].data, fidelity::dataSheetOut());
            } else {
                // Raw compressed bytes are compared, not inflated data, so every other entry must
                // be copied without recompressing. The entry name serves as the failure message.
                QVERIFY2(after[i].compressed == before[i].compressed, before[i].name.constData());
            }
        }
        // The cut must make the file smaller overall.
        QVERIFY(QFileInfo(target).size() < QFileInfo(source).size());
    }

    // A package whose writer stored every part uncompressed comes out deflated, every part's
    // content the same but the cut sheet's.
    void aStoredPackageIsDeflated() {
        QTemporaryDir dir;
        const QString source = dir.filePath("stored.xlsx");
        const QString target = dir.filePath("out.xlsx");
        PackageBuilder b;
        QByteArray rows;
        // Rows 1 to 200, each with no cells but formatted with style 1.
        for (int r = 1; r <= 200; ++r) {
            rows += "<row r=\"" + QByteArray::number(r) + "\" s=\"1\" customFormat=\"1\"/>";
        }
        // mid from row 2 drops the generated row 1. The sheet becomes a value in A1 followed by
        // rows 2 to 200 of formatting only, all of it surplus the cut removes.
        b.sheets.append({QStringLiteral("S"),
                         worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row>" +
                                      rows.mid(rows.indexOf("<row r=\"2\"")) + "</sheetData>"),
                         {}});
        QList<PackageEntry> entries = b.entries();
        // Every part is stored uncompressed, which is the input this slot is about.
        for (PackageEntry& e : entries) e.stored = true;
        writeZip(source, entries);
        OoxmlOptions options;
        options.keepFormats = true;  // so the styles part keeps its content too
        reduce(source, target, options);

        const QList<StoredEntry> before = readZip(source);
        const QList<StoredEntry> after = readZip(target);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after[i].name, before[i].name);
            // Every entry, the cut sheet included, must now be deflated.
            QCOMPARE(after[i].method, ZIP_CM_DEFLATE);
            if (before[i].name == "xl/worksheets/sheet1.xml") {
                // Only row 1 with its value survives the cut.
                QCOMPARE(after[i].data,
                         worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row>"
                                      "</sheetData>"));
            } else {
                QVERIFY2(after[i].data == before[i].data, before[i].name.constData());
            }
        }
        // Deflating plus the cut must at least halve the file.
        QVERIFY(QFileInfo(target).size() < QFileInfo(source).size() / 2);
    }

    // A check measures the copy without writing it: the size the save then writes, to the byte,
    // and nothing written anywhere meanwhile.
    void measuresTheCopyWithoutWritingIt_data() {
        QTest::addColumn<bool>("macros");
        QTest::addColumn<bool>("keepFormats");
        QTest::newRow("xlsx, formats removed") << false << false;
        QTest::newRow("xlsm with a VBA project stored, formats kept") << true << true;
    }
    void measuresTheCopyWithoutWritingIt() {
        QFETCH(bool, macros);
        QFETCH(bool, keepFormats);
        QTemporaryDir dir;
        // Both rows use the xlsm type and file name; only the VBA project and keepFormats vary.
        const QString source = dir.filePath("book.xlsm");
        fidelity::package(kXlsm, macros).write(source);
        OoxmlOptions options;
        options.keepFormats = keepFormats;
        auto engine = makeOoxmlEngine(options);
        auto application = engine->createApplication();
        Workbook& workbook = application->openWorkbook(source, false);
        RecordingProgress progress;
        // The trim runs first, so measureSave sizes the reduced copy that saveAs writes next.
        ReduceWorkbook(workbook, progress);
        std::optional<qint64> measured;
        // measureSave runs in a try so that an AutomationError fails the test with its description
        // rather than escaping the slot.
        try {
            measured = workbook.measureSave();
        } catch (const AutomationError& e) {
            QFAIL(qPrintable(e.description()));
        }
        // Taken before the save so it can be compared with the report the save itself leaves.
        const FormatReport measuredFormats = workbook.savedFormats();
        // The measure wrote no file, so the directory still holds the source alone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"book.xlsm"});
        QVERIFY(measured.has_value());
        const QString target = dir.filePath("out.xlsm");
        workbook.saveAs(target);
        // The measured size must match the saved file to the byte.
        QCOMPARE(*measured, QFileInfo(target).size());
        QCOMPARE(measuredFormats.after, workbook.savedFormats().after);
        QVERIFY(*measured < QFileInfo(source).size());
        application->quit();
    }

    // Which cells count: values and formulas, notes, objects anchored to cells; and which
    // only make the used range.
    void extents_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<QByteArray>("relationships");
        QTest::addColumn<QByteArray>("drawing");
        QTest::addColumn<int>("filledRow");
        QTest::addColumn<int>("filledColumn");
        QTest::addColumn<int>("usedRow");
        QTest::addColumn<int>("usedColumn");

        // Index 0 is "x" and index 1 the empty string, which the shared-string row refers to.
        const QStringList strings = {QStringLiteral("x"), QString()};
        // Row 3 and cell D3 carry style 1 but no value. The used range reaches row 3, column 4
        // (D), and filled stays 0 and 0.
        QTest::newRow("formatting alone fills nothing")
            << QByteArray(
                   "<sheetData><row r=\"3\" s=\"1\" customFormat=\"1\"><c r=\"D3\" s=\"1\"/>"
                   "</row></sheetData>")
            << strings << QByteArray() << QByteArray() << 0 << 0 << 3 << 4;
        // Whole columns formatted, hidden or grouped past the data are used; a width alone is
        // not, nor a format that runs to the last column (the look of every column from there).
        const QByteArray a1("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
        // Column 2 has a width only and does not count. Columns 6 to 7 carry a style, so used
        // columns reach 7 while A1 alone fills.
        QTest::newRow("a column formatted as a whole")
            << "<cols><col min=\"2\" max=\"2\" width=\"9\" customWidth=\"1\"/>"
               "<col min=\"6\" max=\"7\" width=\"9\" style=\"1\"/></cols>" +
                   a1
            << strings << QByteArray() << QByteArray() << 1 << 1 << 1 << 7;
        // Hidden column 4 and grouped column 5 both count, so the used range reaches column 5.
        QTest::newRow("hidden and grouped columns")
            << "<cols><col min=\"4\" max=\"4\" width=\"9\" hidden=\"1\"/>"
               "<col min=\"5\" max=\"5\" width=\"9\" outlineLevel=\"1\"/></cols>" +
                   a1
            << strings << QByteArray() << QByteArray() << 1 << 1 << 1 << 5;
        // Widths on columns 2 to 9 and a style from column 10 to 16384, the last column, leave the
        // used range at A1.
        QTest::newRow("widths, and a format to the last column, use nothing")
            << "<cols><col min=\"2\" max=\"9\" width=\"20\" customWidth=\"1\"/>"
               "<col min=\"10\" max=\"16384\" width=\"9\" style=\"1\"/></cols>" +
                   a1
            << strings << QByteArray() << QByteArray() << 1 << 1 << 1 << 1;
        // A1 points at string 0, "x", and fills. C1 points at the empty string 1 and E1 has an
        // empty value, so neither fills, but E1 still takes the used range to column 5.
        QTest::newRow("empty shared string and empty value do not fill")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" "
                   "t=\"s\"><v>1</v></c><c r=\"E1\"><v></v></c></row></sheetData>")
            << strings << QByteArray() << QByteArray() << 1 << 1 << 1 << 5;
        // B2's formula fills it although its result is empty. Row 9, with only a custom height,
        // takes used rows to 9 but leaves used columns at 2.
        QTest::newRow("formula returning empty text fills")
            << QByteArray(
                   "<sheetData><row r=\"2\"><c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c>"
                   "</row><row r=\"9\" ht=\"30\" customHeight=\"1\"/></sheetData>")
            << strings << QByteArray() << QByteArray() << 2 << 2 << 9 << 2;
        // The array formula's ref, A1:C4, gives 4 rows and 3 columns, both filled and used.
        QTest::newRow("array formula fills its whole range")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:C4\">1</f>"
                   "<v>1</v></c></row></sheetData>")
            << strings << QByteArray() << QByteArray() << 4 << 3 << 4 << 3;
        // A1, B2 and C3 fill, giving 3 and 3. F3's inline string has empty text, so it only takes
        // used columns to 6.
        QTest::newRow("booleans, errors, inline strings fill")
            << QByteArray(
                   "<sheetData><row r=\"1\"><c r=\"A1\" t=\"b\"><v>0</v></c></row><row r=\"2\">"
                   "<c r=\"B2\" t=\"e\"><v>#REF!</v></c></row><row r=\"3\"><c r=\"C3\" "
                   "t=\"inlineStr\"><is><t>t</t></is></c><c r=\"F3\" t=\"inlineStr\"><is><t>"
                   "</t></is></c></row></sheetData>")
            << strings << QByteArray() << QByteArray() << 3 << 3 << 3 << 6;
        // The target, relative to xl/worksheets, is xl/drawings/d.xml, the part extents() adds.
        // Anchors are zero-based: the one-cell anchor at column 7, row 2 covers H3. The two-cell
        // anchor ends in zero-based row 20, sheet row 21, giving 21 and 8 for filled and used
        // alike.
        QTest::newRow("notes and anchored objects fill the cells they cover")
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>")
            << strings
            << QByteArray(
                   "<Relationship Id=\"d\" Type=\"http://schemas.openxmlformats.org/"
                   "officeDocument/2006/relationships/drawing\" Target=\"../drawings/d.xml\"/>")
            << QByteArray(
                   "<xdr:oneCellAnchor><xdr:from><xdr:col>7</xdr:col><xdr:colOff>5</xdr:colOff>"
                   "<xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx=\"9\" "
                   "cy=\"9\"/></xdr:oneCellAnchor><xdr:twoCellAnchor><xdr:from><xdr:col>0"
                   "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>10</xdr:row><xdr:rowOff>0"
                   "</xdr:rowOff></xdr:from><xdr:to><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff>"
                   "<xdr:row>20</xdr:row><xdr:rowOff>7</xdr:rowOff></xdr:to></xdr:twoCellAnchor>")
            << 21 << 8 << 21 << 8;
    }
    // Each row becomes a one-sheet package. The relationships go to the sheet's own rels part and
    // any drawing to xl/drawings/d.xml.
    void extents() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, strings);
        QFETCH(QByteArray, relationships);
        QFETCH(QByteArray, drawing);
        QFETCH(int, filledRow);
        QFETCH(int, filledColumn);
        QFETCH(int, usedRow);
        QFETCH(int, usedColumn);
        PackageBuilder b;
        b.sharedStrings = strings;
        b.sheets.append({QStringLiteral("S"), worksheetXml(body), relationships});
        // The drawing's content type comes from the xml Default, as no Override is added for it.
        if (!drawing.isEmpty()) {
            b.extraParts.append(
                {"xl/drawings/d.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
                 "spreadsheetDrawing\">" +
                     drawing + "</xdr:wsDr>"});
        }
        QTemporaryDir dir;
        b.write(dir.filePath("s.xlsx"));
        const Extents e = extentsOf(dir.filePath("s.xlsx"));
        QCOMPARE(e.filledRow, filledRow);
        QCOMPARE(e.filledColumn, filledColumn);
        QCOMPARE(e.usedRow, usedRow);
        QCOMPARE(e.usedColumn, usedColumn);
    }

    // The used range shrinks with each clear; clears into the filled block or short of the
    // used range's end are refused, and the sheet then stays as it is.
    void clears() {
        // A1 and B2 hold values; B1 and J7 are formatted only. The used range runs to row 7,
        // column 10 (J), while the filled block ends at B2.
        PackageBuilder b;
        b.sheets.append(
            {QStringLiteral("S"),
             worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                          "<c r=\"B1\" s=\"1\"/></row><row r=\"2\"><c r=\"B2\"><v>2</v>"
                          "</c></row><row r=\"7\"><c r=\"J7\" s=\"1\"/></row></sheetData>"),
             {}});
        QTemporaryDir dir;
        b.write(dir.filePath("s.xlsx"));
        auto application = makeOoxmlEngine()->createApplication();
        Workbook& workbook = application->openWorkbook(dir.filePath("s.xlsx"), false);
        auto sheet = workbook.worksheet(1);
        QCOMPARE(sheet->name(), QStringLiteral("S"));
        QCOMPARE(sheet->lastUsedRow(), 7);
        QCOMPARE(sheet->lastUsedColumn(), 10);
        // The counts here run from a first row: (2, 6) covers rows 2 to 7 and reaches row 2, which
        // holds B2's value, so it is refused.
        QVERIFY_THROWS_EXCEPTION(AutomationError, sheet->clearRows(2, 6));
        // (3, 2) covers rows 3 to 4, which stop short of row 7, the used range's end, so it is
        // refused.
        QVERIFY_THROWS_EXCEPTION(AutomationError, sheet->clearRows(3, 2));
        // (3, 5) covers rows 3 to 7 and takes J7's row with it. The used range shrinks to row 2
        // and column 2, the extent of the values.
        sheet->clearRows(3, 5);
        QCOMPARE(sheet->lastUsedRow(), 2);
        QCOMPARE(sheet->lastUsedColumn(), 2);
        // Column 2 is both the used range's last column and part of the filled block, so clearing
        // it is refused.
        QVERIFY_THROWS_EXCEPTION(AutomationError, sheet->clearColumns(2, 1));
        // The package has one sheet, so asking for a second throws.
        QVERIFY_THROWS_EXCEPTION(AutomationError, workbook.worksheet(2));
    }

    // A protected sheet is left byte for byte as it is and reported; protection settings
    // without the sheet protected are no protection.
    void protectedSheetIsLeftAsItIs_data() {
        QTest::addColumn<QByteArray>("protection");
        QTest::addColumn<bool>("left");
        QTest::newRow("sheet=\"1\"")
            << QByteArray("<sheetProtection sheet=\"1\" objects=\"1\"/>") << true;
        QTest::newRow("sheet=\"true\"") << QByteArray("<sheetProtection sheet=\"true\"/>") << true;
        QTest::newRow("sheet=\"0\"") << QByteArray("<sheetProtection sheet=\"0\"/>") << false;
        QTest::newRow("settings only") << QByteArray("<sheetProtection objects=\"1\"/>") << false;
    }
    void protectedSheetIsLeftAsItIs() {
        QFETCH(QByteArray, protection);
        QFETCH(bool, left);
        // Row 1 has a value in A1 and a formatted D1, and row 9 is formatted only. The protection
        // element follows sheetData.
        const QByteArray rows =
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"D1\" s=\"1\"/></row>"
            "<row r=\"9\"><c r=\"A9\" s=\"1\"/></row></sheetData>";
        PackageBuilder b;
        b.sheets.append({QStringLiteral("Locked"), worksheetXml(rows + protection), {}});
        QTemporaryDir dir;
        const QString source = dir.filePath("p.xlsx");
        const QString target = dir.filePath("p-reduced.xlsx");
        b.write(source);

        // left from trimAndSave's result holds the report of sheets left as they are, as "name:
        // reason".
        const QStringList reported = trimAndSave(*makeOoxmlEngine(), source, target).left;

        const QByteArray sheetAfter = entryData(target, "xl/worksheets/sheet1.xml");
        if (left) {
            QCOMPARE(reported, QStringList{"Locked: The sheet is protected."});
            QCOMPARE(sheetAfter, entryData(source, "xl/worksheets/sheet1.xml"));
        } else {
            QCOMPARE(reported, QStringList{});
            // Without protection, the cut drops D1 and row 9, leaving A1 and the protection
            // element as written.
            QCOMPARE(sheetAfter, worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                              "</row></sheetData>" +
                                              protection));
        }
    }

    // Packages it must not take or cannot read: a clear description, and nothing written.
    void refuses_data() {
        // kind names the damage refuses() applies to an otherwise valid one-sheet package. message
        // is a piece of the expected description.
        QTest::addColumn<QString>("kind");
        // Damaged: no engine gets it. Else not taken, for the office. Sheet data against the
        // format's own rules is damaged: an office may read a hostile one for minutes.
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated zip") << "truncated" << true << "The workbook package is damaged";
        QTest::newRow("duplicate entry names") << "duplicate" << true << "twice";
        QTest::newRow("entry names differing only in case")
            << "case" << true << "holds the part XL/Worksheets/Sheet1.XML twice";
        QTest::newRow("sheet part missing") << "missing" << true << "xl/worksheets/sheet1.xml";
        QTest::newRow("entity bomb") << "entities" << true << "declares a document type";
        // 8 MB of spaces set against a part bound lowered to 1 MB.
        QTest::newRow("inflates past the bound") << "bomb" << true << "more than a workbook part";
        QTest::newRow("not well-formed") << "malformed" << true << "not well-formed";
        // One piece of XML past the bound, in a part far under it: the parser would hold it all.
        const QString tooLarge =
            QStringLiteral("holds a single name, value, text or comment of more than 16 MB");
        QTest::newRow("an attribute value of 17 MB") << "attribute" << true << tooLarge;
        QTest::newRow("a comment of 17 MB") << "comment" << true << tooLarge;
        QTest::newRow("a cell text of 17 MB") << "text" << true << tooLarge;
        QTest::newRow("white space of 17 MB between rows") << "space" << true << tooLarge;
        // Only the strict, encrypted and binary rows expect PackageNotTaken rather than
        // PackageDamaged.
        QTest::newRow("strict namespaces") << "strict" << false << "strict";
        QTest::newRow("the head of a compound file") << "encrypted" << false << "not a zip";
        QTest::newRow("binary workbook") << "binary" << false << "does not take";
        QTest::newRow("rows out of order") << "unordered" << true << "has rows out of order";
        QTest::newRow("a row past the grid")
            << "row past" << true << "has a row past 1,048,576, the last row of a worksheet";
        QTest::newRow("a cell past the grid's rows")
            << "cell row past" << true << "has a row past 1,048,576, the last row of a worksheet";
        QTest::newRow("a cell past column XFD")
            << "column past" << true
            << "has a cell past column XFD, the last column of a worksheet";
        QTest::newRow("a cell without a reference")
            << "bad reference" << true << "has a cell without a valid reference";
    }
    // Starts from a one-cell sheet and changes the sheet, the entry list or the written bytes
    // according to kind. It then checks which of the two package errors opening throws, and that
    // nothing is written.
    void refuses() {
        QFETCH(QString, kind);
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("w.xlsx");
        PackageBuilder b;
        QByteArray sheet = worksheetXml(
            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
            "</sheetData>");
        OoxmlOptions options;
        if (kind == "entities") {
            // An internal DTD with nested entities. The expected refusal names the doctype
            // declaration itself.
            sheet =
                "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">"
                "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;"
                "&b;&b;&b;\">]><worksheet xmlns=\"http://schemas.openxmlformats.org/"
                "spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">"
                "<is><t>&c;</t></is></c></row></sheetData></worksheet>";
        } else if (kind == "bomb") {
            // 8 << 20 is 8,388,608 spaces, eight times the 1 << 20 (1,048,576) bound set next.
            sheet = worksheetXml("<sheetData>" + QByteArray(8 << 20, ' ') + "</sheetData>");
            options.partBound = 1 << 20;
        } else if (kind == "malformed") {
            sheet = worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</c></row></sheetData>");
        } else if (kind == "strict") {
            sheet.replace("http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                          "http://purl.oclc.org/ooxml/spreadsheetml/main");
        } else if (kind == "attribute") {
            // 17 << 20 is 17,825,792 bytes, past the 16 MB of 16,777,216 in the expected message.
            // The comment, text and space kinds use the same size.
            sheet = worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\" x=\"" +
                                 QByteArray(17 << 20, 'a') + "\"><v>1</v></c></row></sheetData>");
        } else if (kind == "comment") {
            sheet = worksheetXml("<!--" + QByteArray(17 << 20, 'a') +
                                 "--><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                 "</sheetData>");
        } else if (kind == "text") {
            sheet = worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                 QByteArray(17 << 20, 'a') + "</t></is></c></row></sheetData>");
        } else if (kind == "space") {
            sheet = worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" +
                                 QByteArray(17 << 20, ' ') + "</sheetData>");
        } else if (kind == "row past") {
            // Row 1048577 is one past the last row, 1,048,576.
            sheet = worksheetXml(
                "<sheetData><row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>"
                "</sheetData>");
        } else if (kind == "cell row past") {
            // The row element is 1, but the cell reference's row is far past the grid.
            sheet = worksheetXml(
                "<sheetData><row r=\"1\"><c r=\"A99999999\"><v>1</v></c></row></sheetData>");
        } else if (kind == "column past") {
            // XFE is one column past XFD.
            sheet = worksheetXml(
                "<sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData>");
        } else if (kind == "bad reference") {
            // A reference with the digit first is not a cell reference.
            sheet =
                worksheetXml("<sheetData><row r=\"1\"><c r=\"1A\"><v>1</v></c></row></sheetData>");
        } else if (kind == "unordered") {
            // Row 2 comes before row 1.
            sheet = worksheetXml("<sheetData><row r=\"2\"/><row r=\"1\"/></sheetData>");
        } else if (kind == "binary") {
            // Only the workbook content type changes; the parts stay XML.
            b.workbookType =
                QStringLiteral("application/vnd.ms-excel.sheet.binary.macroEnabled.main");
        }
        b.sheets.append({QStringLiteral("S"), sheet, {}});
        QList<PackageEntry> entries = b.entries();
        if (kind == "missing") {
            // Drops every entry with sheet1 in its name, while the content types and workbook
            // relationships still name the part.
            entries.removeIf([](const PackageEntry& e) { return e.name.contains("sheet1"); });
        }
        if (kind == "duplicate") {
            // Added as sheet9 and renamed to sheet1 in the written bytes below. The two names have
            // the same length, so the zip's offsets stay valid.
            entries.append({"xl/worksheets/sheet9.xml", sheet});
        }
        if (kind == "case") {
            // The same part under a name that differs from xl/worksheets/sheet1.xml only in case.
            entries.append({"XL/Worksheets/Sheet1.XML", sheet});
        }
        writeZip(path, entries);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        if (kind == "truncated") {
            // Keeps only the first half of the file, which loses the zip's trailing central
            // directory.
            bytes.truncate(bytes.size() / 2);
        } else if (kind == "duplicate") {
            // Every occurrence in the raw bytes is renamed, in the local header and the central
            // directory alike.
            bytes.replace("xl/worksheets/sheet9.xml", "xl/worksheets/sheet1.xml");
        } else if (kind == "encrypted") {
            // The whole file becomes 512 bytes: the eight-byte head and 504 zero bytes.
            bytes = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
        }
        // The altered bytes replace the file's whole content.
        file.resize(0);
        file.write(bytes);
        file.close();

        auto application = makeOoxmlEngine(options)->createApplication();
        try {
            application->openWorkbook(path, false);
            // Reaching here means the package opened, which every row must prevent.
            QFAIL("opened");
        } catch (const package::PackageDamaged& e) {
            // damaged decides which of the two exceptions is expected, and the message must appear
            // in its description.
            QVERIFY2(damaged, qPrintable(e.description()));
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        } catch (const package::PackageNotTaken& e) {
            QVERIFY2(!damaged, qPrintable(e.description()));
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        }
        // Only the source remains, so the refusal wrote nothing.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"w.xlsx"});
    }

    // Office keeps a workbook with a password to open it in a compound file: no engine reads it
    // without the password, so it is an error that says what to do; a compound file of another
    // kind (an Excel 97-2003 workbook under a new name) is still the office's.
    void compoundFilesUnderTheName_data() {
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("an encrypted workbook")
            << QStringList{"EncryptionInfo", "EncryptedPackage"} << true;
        QTest::newRow("an Excel 97-2003 workbook") << QStringList{"Workbook"} << false;
    }
    void compoundFilesUnderTheName() {
        QFETCH(QStringList, streams);
        QFETCH(bool, encrypted);
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.xlsx");
        CompoundContent content;
        // Each named stream gets 700 bytes of filler. The EncryptionInfo and EncryptedPackage pair
        // marks the encrypted row.
        for (const QString& s : streams) content.streams.insert(s, QByteArray(700, 'x'));
        writeCompoundFile(path, content);
        auto application = makeOoxmlEngine()->createApplication();
        try {
            application->openWorkbook(path, false);
            QFAIL("opened");
        } catch (const WorkbookNotTaken& e) {
            // A compound file that is not encrypted is only not taken.
            QVERIFY2(!encrypted, qPrintable(e.description()));
        } catch (const AutomationError& e) {
            QVERIFY2(encrypted, qPrintable(e.description()));
            // The encrypted case must fail with this exact sentence, prefixed by the path.
            QCOMPARE(e.description(), path + QStringLiteral(" is encrypted: open it with its "
                                                            "password and save it without one "
                                                            "first."));
        }
    }

    // A failed save leaves nothing at the target and no thread running; a sheet gone bad deep
    // inside since it was read fails with the parser's reason.
    void failedSaveLeavesNothing_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");  // after the target's path; empty: any
        // An empty message means any error passes.
        QTest::newRow("the source cut short") << "cut short" << QString();
        // damage is the exact text to corrupt in the stored sheet; its </row> becomes </rox>.
        QTest::newRow("a sheet gone bad past many chunks")
            << "<c r=\"Z90000\"/></row>"
            << " could not be written: The part xl/worksheets/sheet1.xml is not well-formed XML "
               "(line 2: mismatched tag).";
        // Rows the cut leaves as they are are copied, not parsed again: the part's checksum
        // still finds the change.
        QTest::newRow("a row copied as it is changed meanwhile")
            << "<v>50000</v></c></row>"
            << " could not be written: The part xl/worksheets/sheet1.xml is damaged: CRC error.";
    }
    void failedSaveLeavesNothing() {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString source = dir.filePath("book.xlsx");
        const QString target = dir.filePath("out.xlsx");
        // The cut-short case uses the fidelity package; the others need a large stored sheet.
        if (damage == "cut short") {
            fidelity::package(kXlsx, false).write(source);
        } else {
            // Some 5 MB of values, then formatted rows that go, and a cell right of the values
            // that goes; stored, so that the sheet's bytes can be changed in place.
            QByteArray rows;
            // 100,000 rows. Rows 1 to 99,000 hold their number in column A, and rows 99,001 to
            // 100,000 have only a custom height.
            for (int r = 1; r <= 100000; ++r) {
                const QByteArray n = QByteArray::number(r);
                // Only row 90,000 gets an empty Z cell. The cut changes that row, so the save
                // parses it again.
                const QByteArray right = r == 90000 ? "<c r=\"Z90000\"/>" : "";
                rows += r <= 99000 ? "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n +
                                         "</v></c>" + right + "</row>"
                                   : "<row r=\"" + n + "\" ht=\"30\" customHeight=\"1\"/>";
            }
            PackageBuilder b;
            b.sheets.append(
                {QStringLiteral("S"), worksheetXml("<sheetData>" + rows + "</sheetData>"), {}});
            QList<PackageEntry> entries = b.entries();
            // Stored, so the row text appears verbatim in the file and can be found by byte
            // search.
            for (PackageEntry& e : entries) e.stored = true;
            writeZip(source, entries);
        }
        auto application = makeOoxmlEngine()->createApplication();
        Workbook& workbook = application->openWorkbook(source, false);
        NoProgress progress;
        // The reduction runs before the source is damaged, so the damage is met only when saveAs
        // reads the parts again.
        ReduceWorkbook(workbook, progress);
        // The parts are read again while saving: a source changed meanwhile fails the save.
        if (damage == "cut short") {
            // Halves the source after it was opened and reduced.
            QVERIFY(QFile::resize(source, QFileInfo(source).size() / 2));
        } else {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const QByteArray row = damage.toUtf8();
            // The text must occur exactly once, so only the intended row changes.
            QVERIFY(bytes.count(row) == 1);
            bytes.replace(row, QByteArray(row).replace("</row>", "</rox>"));
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // Counted once threads have settled, to compare with the count after the failed save.
        const qsizetype threadsBefore = settledThreadCount();
        QString error;
        try {
            workbook.saveAs(target);
        } catch (const AutomationError& e) {
            error = e.description();
        }
        // The save must fail.
        QVERIFY(!error.isEmpty());
        if (!message.isEmpty()) QCOMPARE(error, target + message);
        QCOMPARE(settledThreadCount(), threadsBefore);
        // Hidden files are listed too, so no temporary file may remain beside the source.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"book.xlsx"});
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestOoxmlEngine)
#include "tst_ooxmlengine.moc"
