// The OpenDocument engine on packages written here byte by byte: what its splice of content.xml
// writes, what it copies as it is, and what it refuses.

#include <QTemporaryDir>
#include <QtTest>

#include "OdsFixture.h"
#include "reduce/TrimAndSave.h"
#include "reduce/engines/ods/OdsEngine.h"

namespace {

// The default name "S" is the one the expected messages and the picture's end address "S.E8" refer
// to.
QByteArray sheet(const QByteArray& body, const QByteArray& attributes = "table:name=\"S\"") {
    return "<table:table " + attributes + ">" + body + "</table:table>";
}

// With no attributes there is no space before ">", because results are compared byte for byte with
// what the engine writes.
QByteArray row(const QByteArray& cells, const QByteArray& attributes = {}) {
    return "<table:table-row" + (attributes.isEmpty() ? QByteArray() : " " + attributes) + ">" +
           cells + "</table:table-row>";
}

// A float cell whose attribute and paragraph both hold the number; value(4) gives office:value="4"
// and <text:p>4</text:p>.
QByteArray value(int number) {
    const QByteArray n = QByteArray::number(number);
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + n + "\"><text:p>" + n +
           "</text:p></table:table-cell>";
}

// The style is written before the repeat and a repeat of 1 is left out, so empty(2, "ce1") gives
// table:style-name="ce1" table:number-columns-repeated="2", in the same order the expected output
// uses.
QByteArray empty(int repeat = 1, const QByteArray& style = {}) {
    QByteArray tag = "<table:table-cell";
    if (!style.isEmpty()) tag += " table:style-name=\"" + style + "\"";
    if (repeat > 1) tag += " table:number-columns-repeated=\"" + QByteArray::number(repeat) + "\"";
    return tag + "/>";
}

// A single column carries no repeat attribute, which is the form the expected output uses after a
// cut down to one column.
QByteArray columns(int repeat) {
    if (repeat == 1) return "<table:table-column/>";
    return "<table:table-column table:number-columns-repeated=\"" + QByteArray::number(repeat) +
           "\"/>";
}

QByteArray repeatedRows(int repeat, const QByteArray& cells) {
    return row(cells, "table:number-rows-repeated=\"" + QByteArray::number(repeat) + "\"");
}

// The left list of trimAndSave's result is what the tests check: it is expected to be empty, or to
// hold "Locked: The sheet is protected." for a protected sheet.
QStringList reduce(const QString& source, const QString& target, OdsOptions options = {}) {
    return trimAndSave(*makeOdsEngine(options), source, target).left;
}

// Gives an empty array when the entry is missing, so a lost content.xml fails the comparison
// instead of stopping the test.
QByteArray entryData(const QString& package, const QByteArray& name) {
    for (const StoredEntry& e : readZip(package)) {
        if (e.name == name) return e.data;
    }
    return {};
}

}  // namespace

Q_DECLARE_METATYPE(QList<PackageEntry>)

class TestOdsEngine : public QObject {
    Q_OBJECT

  private slots:
    // Every source and target path comes from dir_, so an invalid directory is caught here before
    // any test runs.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void cutsContentAsTheBlockSays_data();
    void cutsContentAsTheBlockSays();
    void protectedAndEmptySheetsStayAsTheyAre();
    void tablePrefixIsRewrittenAsWritten();
    void whatFollowsTheRowsStaysWhateverTheDroppedRowsHold();
    void everyOtherEntryKeepsItsBytes();
    void nothingToCutCopiesEveryEntry();
    void packagesForAnotherEngine_data();
    void packagesForAnotherEngine();
    void packagesRefusedWithAReason_data();
    void packagesRefusedWithAReason();
    void failedSaveLeavesNothing();

  private:
    QString write(const QString& name, const QList<PackageEntry>& entries) {
        const QString path = dir_.filePath(name);
        writeZip(path, entries);
        return path;
    }

    QTemporaryDir dir_;
};

void TestOdsEngine::cutsContentAsTheBlockSays_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // After the single value in A1, a second column and 1,048,575 rows styled ro2 hold nothing, so
    // the block is A1 alone: the columns shrink to one and the whole styled repeat goes.
    QTest::addRow("styled rows and columns past the data go")
        << columns(2) + row(value(1) + empty()) +
               repeatedRows(1048575, empty(2))
                   .replace("<table:table-row ", "<table:table-row table:style-name=\"ro2\" ")
        << columns(1) + row(value(1));

    // The block is A1:C2. The three "x" cells are kept as one repeat of 3 and empty(16381) goes.
    // Row 2's five styled empties keep only the 2 that reach column C, because styled cells inside
    // the block stay.
    QTest::addRow("repeats crossing the edge keep their part inside")
        << columns(16384) +
               row("<table:table-cell table:number-columns-repeated=\"3\" "
                   "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>" +
                   empty(16381)) +
               row(value(2) + empty(5, "ce1"))
        << columns(3) +
               row("<table:table-cell table:number-columns-repeated=\"3\" "
                   "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>") +
               row(value(2) + empty(2, "ce1"));

    // The block C1:F6 is merged; values end at B4 and C1: the merge keeps C1:C4.
    const QByteArray covered4 = "<table:covered-table-cell table:number-columns-repeated=\"4\"/>";
    // The head cell loses its column span, which clipped to column C is 1, and its row span goes
    // from 6 to 4. Each covered run shrinks to the one covered cell in column C, and rows 5 and
    // beyond go.
    QTest::addRow("a merged block crossing the edge is clipped to it")
        << columns(6) +
               row(value(1) + empty() +
                   "<table:table-cell table:number-columns-spanned=\"4\" "
                   "table:number-rows-spanned=\"6\" office:value-type=\"string\"><text:p>head"
                   "</text:p></table:table-cell>"
                   "<table:covered-table-cell table:number-columns-repeated=\"3\"/>") +
               repeatedRows(2, empty(2) + covered4) + row(empty() + value(4) + covered4) +
               repeatedRows(2, empty(2) + covered4) + repeatedRows(100, empty(6))
        << columns(3) +
               row(value(1) + empty() +
                   "<table:table-cell table:number-rows-spanned=\"4\" "
                   "office:value-type=\"string\"><text:p>head</text:p></table:table-cell>") +
               repeatedRows(2, empty(2) + "<table:covered-table-cell/>") +
               row(empty() + value(4) + "<table:covered-table-cell/>");

    // The first column group holds column A and stays; the second holds columns B to D and goes.
    // Only row 1 is kept, so the page break after it, the two empty rows in its group and the
    // whole second row group all go.
    QTest::addRow("groups and page breaks past the cut go")
        << "<table:table-column-group>" + columns(1) +
               "</table:table-column-group><table:table-column-group>" + columns(3) +
               "</table:table-column-group><table:table-row-group>" + row(value(1)) +
               "<text:soft-page-break/>" + repeatedRows(2, empty()) +
               "</table:table-row-group><text:soft-page-break/><table:table-row-group>" +
               row(empty()) + "</table:table-row-group>"
        << "<table:table-column-group>" + columns(1) + "</table:table-column-group>" +
               "<table:table-row-group>" + row(value(1)) + "</table:table-row-group>";

    // A note at C5 and a picture in A6 that reaches to E8.
    const QByteArray note =
        "<table:table-cell><office:annotation><text:p>see</text:p></office:annotation>"
        "</table:table-cell>";
    // The frame sits in A6 but its end address E8 stretches the block to column E and row 8, even
    // though no value lies there.
    const QByteArray picture =
        "<table:table-cell><draw:frame table:end-cell-address=\"S.E8\" svg:width=\"1cm\" "
        "svg:height=\"1cm\"/></table:table-cell>";
    // Expected block A1:E8: ten columns become five, and of the 14 trailing rows only rows 7 and 8
    // stay, the rows the picture reaches.
    QTest::addRow("a note and a shape past the values count as filled")
        << columns(10) + row(value(1) + empty(9)) + repeatedRows(3, empty(10)) +
               row(empty(2) + note + empty(7)) + row(picture + empty(9)) +
               repeatedRows(14, empty(10))
        << columns(5) + row(value(1) + empty(4)) + repeatedRows(3, empty(5)) +
               row(empty(2) + note + empty(2)) + row(picture + empty(4)) +
               repeatedRows(2, empty(5));

    // Placed on the sheet, 2 by 1 inches from the corner: it ends over C6 of default sizes.
    const QByteArray shapes =
        "<table:shapes><draw:frame svg:x=\"0in\" svg:y=\"0in\" svg:width=\"2in\" "
        "svg:height=\"1in\"/></table:shapes>";
    // The block becomes A1:C6: three columns, row 1 and 5 of the 20 empty rows. The shapes element
    // before the columns is kept as it is.
    QTest::addRow("a shape placed on the sheet counts where it ends")
        << shapes + columns(10) + row(value(1) + empty(9)) + repeatedRows(20, empty(10))
        << shapes + columns(3) + row(value(1) + empty(2)) + repeatedRows(5, empty(3));

    // Column B has a format of its own, written as the office writes one: the column's style
    // and rows to the grid's end. Plain rows keep it reaching down past the cut.
    const QByteArray ownFormat =
        "<table:table-column/><table:table-column "
        "table:default-cell-style-name=\"ce1\"/>";
    // The sheet has 1 + 1 + 1022 = 1024 columns. The cut keeps columns A to C, shortens row 1
    // after its value in C, and keeps all 1,048,575 rows below, each narrowed from 1024 cells to
    // 3.
    QTest::addRow("a column's own format still reaches down the sheet")
        << ownFormat + columns(1022) +
               row(empty(1, "ce2") + empty() + value(1) + empty(1021, "ce2")) +
               repeatedRows(1048575, empty(1024))
        << ownFormat + columns(1) + row(empty(1, "ce2") + empty() + value(1)) +
               repeatedRows(1048575, empty(3));

    // The text "t" in D1 makes D the last column, and the formula in C2 keeps row 2. The empty
    // paragraph in E1, the styled F1 and the styled-only row 3 go. The body has no column
    // elements, and none are written.
    QTest::addRow("text and formulas are filled, a style or an empty paragraph not")
        << row(value(1) + empty(2) + "<table:table-cell><text:p>t</text:p></table:table-cell>" +
               "<table:table-cell><text:p/></table:table-cell>" + empty(1, "ce1")) +
               row(empty(2) + "<table:table-cell table:formula=\"of:=1\"/>") + row(empty(1, "ce1"))
        << row(value(1) + empty(2) + "<table:table-cell><text:p>t</text:p></table:table-cell>") +
               row(empty(2) + "<table:table-cell table:formula=\"of:=1\"/>");
}

// The whole content.xml is compared as bytes against the one built from the expected body, so any
// change in attribute order, spacing or prefix makes the test fail.
void TestOdsEngine::cutsContentAsTheBlockSays() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    const QString source = write(QStringLiteral("cut.ods"), odsEntries(contentXml(sheet(body))));
    const QString target = dir_.filePath(QStringLiteral("cut-reduced.ods"));
    QCOMPARE(reduce(source, target), QStringList());
    QCOMPARE(entryData(target, "content.xml"), contentXml(sheet(expected)));
}

// Only the protected sheet is reported, and it comes back byte for byte. Blank holds only styled
// empties, so it is neither cut nor reported, and Open is cut to its one value.
void TestOdsEngine::protectedAndEmptySheetsStayAsTheyAre() {
    const QByteArray locked =
        sheet(columns(20) + row(value(1) + empty(19)) + repeatedRows(500, empty(20)),
              "table:name=\"Locked\" table:protected=\"true\" table:protection-key=\"\"");
    const QByteArray blank =
        sheet(columns(4) + repeatedRows(40, empty(4, "ce1")), "table:name=\"Blank\"");
    const QByteArray open = sheet(row(value(1) + empty(3)), "table:name=\"Open\"");
    const QString source =
        write(QStringLiteral("locked.ods"), odsEntries(contentXml(locked + blank + open)));
    const QString target = dir_.filePath(QStringLiteral("locked-reduced.ods"));
    QCOMPARE(reduce(source, target),
             QStringList{QStringLiteral("Locked: The sheet is protected.")});
    QCOMPARE(entryData(target, "content.xml"),
             contentXml(locked + blank + sheet(row(value(1)), "table:name=\"Open\"")));
}

// Elements are written back with the "t" prefix they were read with. The nine columns become 2
// because the value cell repeats over two columns.
void TestOdsEngine::tablePrefixIsRewrittenAsWritten() {
    const QByteArray in =
        "<t:table t:name=\"S\"><t:table-column t:number-columns-repeated=\"9\"/>"
        "<t:table-row><t:table-cell office:value-type=\"float\" "
        "office:value=\"1\" t:number-columns-repeated=\"2\"/><t:table-cell "
        "t:number-columns-repeated=\"7\"/></t:table-row></t:table>";
    const QByteArray out =
        "<t:table t:name=\"S\"><t:table-column t:number-columns-repeated=\"2\"/>"
        "<t:table-row><t:table-cell office:value-type=\"float\" "
        "office:value=\"1\" t:number-columns-repeated=\"2\"/></t:table-row>"
        "</t:table>";
    const QString source = write(QStringLiteral("prefix.ods"), odsEntries(contentXml(in, "t")));
    const QString target = dir_.filePath(QStringLiteral("prefix-reduced.ods"));
    reduce(source, target);
    QCOMPARE(entryData(target, "content.xml"), contentXml(out, "t"));
}

void TestOdsEngine::whatFollowsTheRowsStaysWhateverTheDroppedRowsHold() {
    // The rows past the cut hold markup that looks like the sheet's end: in a quoted value, a
    // comment, an instruction. The sheet's own names after its rows stay, and so does the
    // next sheet, cut the same way.
    const QByteArray tricky = row("<table:table-cell table:content-validation-name=\"a>b/>\"/>") +
                              "<!-- </table:table> --><?pi </table:table>?>" +
                              repeatedRows(5, empty(2));
    const QByteArray names =
        "<table:named-expressions><table:named-range table:name=\"N\" "
        "table:base-cell-address=\"$S.$A$1\" table:cell-range-address=\"$S.$A$9\"/>"
        "</table:named-expressions>";
    // Only the first sheet has names after its rows, so the test checks both that trailing content
    // is kept and that the following sheet is still found and cut.
    const QByteArray first = sheet(row(value(1)) + tricky + names);
    const QByteArray second = sheet(row(value(2)) + tricky, "table:name=\"T\"");
    const QString source =
        write(QStringLiteral("tricky.ods"), odsEntries(contentXml(first + second)));
    const QString target = dir_.filePath(QStringLiteral("tricky-reduced.ods"));
    reduce(source, target);
    // The row that holds only a validation name counts as empty and goes, together with the
    // comment, the instruction and the repeated rows.
    QCOMPARE(entryData(target, "content.xml"),
             contentXml(sheet(row(value(1)) + names) + sheet(row(value(2)), "table:name=\"T\"")));
}

// Apart from content.xml, every entry must keep its name, position, method and compressed bytes.
// The mimetype stays first and stored.
void TestOdsEngine::everyOtherEntryKeepsItsBytes() {
    const QString source =
        write(QStringLiteral("fidelity.ods"),
              odsEntries(contentXml(sheet(row(value(1)) + repeatedRows(99, empty())))));
    const QString target = dir_.filePath(QStringLiteral("fidelity-reduced.ods"));
    reduce(source, target);
    const QList<StoredEntry> before = readZip(source);
    const QList<StoredEntry> after = readZip(target);
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after[0].name, QByteArray("mimetype"));
    QCOMPARE(after[0].method, ZIP_CM_STORE);
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i].name, before[i].name);
        if (before[i].name == "content.xml") {
            QCOMPARE(after[i].data, contentXml(sheet(row(value(1)))));
            continue;
        }
        QCOMPARE(after[i].method, before[i].method);
        QCOMPARE(after[i].compressed, before[i].compressed);
    }
}

// A1:B1 is already the whole block, so even content.xml must keep its compressed bytes: the engine
// copies the entries as they are rather than compressing them again.
void TestOdsEngine::nothingToCutCopiesEveryEntry() {
    const QString source =
        write(QStringLiteral("tight.ods"),
              odsEntries(contentXml(sheet(columns(2) + row(value(1) + value(2))))));
    const QString target = dir_.filePath(QStringLiteral("tight-reduced.ods"));
    reduce(source, target);
    const QList<StoredEntry> before = readZip(source);
    const QList<StoredEntry> after = readZip(target);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i].name, before[i].name);
        QCOMPARE(after[i].compressed, before[i].compressed);
    }
}

// The engine must hand each of these packages on with WorkbookNotTaken rather than refuse them
// with an error: a file that is no zip, a compound file, an OpenDocument text, a zip without its
// mimetype, and a manifest with encryption data.
void TestOdsEngine::packagesForAnotherEngine_data() {
    QTest::addColumn<QList<PackageEntry>>("entries");
    QTest::addColumn<QByteArray>("raw");  // a file that is no zip at all, when set

    const QByteArray content = contentXml(sheet(row(value(1))));
    QTest::addRow("plain text") << QList<PackageEntry>() << QByteArray("Region,Amount\n");
    QTest::addRow("a compound file")
        << QList<PackageEntry>() << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    QTest::addRow("a text document")
        << odsEntries(content, "application/vnd.oasis.opendocument.text") << QByteArray();
    QTest::addRow("no mimetype") << odsEntries(content).mid(1) << QByteArray();
    QTest::addRow("encrypted")
        << odsEntries(content, kSpreadsheetMimetype,
                      manifestXml("<manifest:file-entry manifest:full-path=\"styles.xml\" "
                                  "manifest:media-type=\"text/xml\" manifest:size=\"99\">"
                                  "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" "
                                  "manifest:checksum=\"x\"/></manifest:file-entry>"))
        << QByteArray();
}

void TestOdsEngine::packagesForAnotherEngine() {
    QFETCH(QList<PackageEntry>, entries);
    QFETCH(QByteArray, raw);
    QString source = dir_.filePath(QStringLiteral("other.ods"));
    // An empty raw value picks the zip path, so a data row cannot stand for an empty file.
    if (raw.isEmpty()) {
        writeZip(source, entries);
    } else {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(raw);
    }
    auto application = makeOdsEngine()->createApplication();
    QVERIFY_THROWS_EXCEPTION(WorkbookNotTaken, application->openWorkbook(source, false));
}

// Unlike the packages handed on, these are spreadsheets the engine claims and then refuses with an
// AutomationError whose description must match the message exactly.
void TestOdsEngine::packagesRefusedWithAReason_data() {
    QTest::addColumn<QList<PackageEntry>>("entries");
    QTest::addColumn<QString>("message");

    const QByteArray content = contentXml(sheet(row(value(1)) + repeatedRows(9, empty())));
    QList<PackageEntry> signedPackage = odsEntries(content);
    // The signature part is appended after the manifest and is not listed in it.
    signedPackage.append(PackageEntry{"META-INF/documentsignatures.xml", "<document-signatures/>"});
    QTest::addRow("signed") << signedPackage
                            << QStringLiteral(
                                   "The workbook is digitally signed, and any change "
                                   "would break its signature, so it is not reduced.");
    QList<PackageEntry> noContent = odsEntries(content);
    noContent.removeAt(3);
    QTest::addRow("no content")
        << noContent
        << QStringLiteral("The spreadsheet package is damaged: it has no content.xml.");
    // The message quotes the attribute's text as written, "0" here and "2x" in the next row, so
    // zero and non-numeric counts both fail the same check.
    QTest::addRow("a repeat of zero")
        << odsEntries(contentXml(sheet(row(value(1)) + repeatedRows(0, empty()))))
        << QStringLiteral(
               "The sheet \"S\" has a count of rows or columns that is not a positive "
               "number: \"0\".");
    QTest::addRow("a repeat that is no number")
        << odsEntries(contentXml(
               sheet(columns(1).replace("/>", " table:number-columns-repeated=\"2x\"/>"))))
        << QStringLiteral(
               "The sheet \"S\" has a count of rows or columns that is not a positive "
               "number: \"2x\".");
    QTest::addRow("no spreadsheet")
        << odsEntries(
               "<?xml version=\"1.0\"?><office:document-content "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>")
        << QStringLiteral("The part content.xml holds no spreadsheet.");
}

// A WorkbookNotTaken fails the test with its description, because these packages must be refused
// with a reason and not handed on to another engine.
void TestOdsEngine::packagesRefusedWithAReason() {
    QFETCH(QList<PackageEntry>, entries);
    QFETCH(QString, message);
    const QString source = write(QStringLiteral("refused.ods"), entries);
    auto application = makeOdsEngine()->createApplication();
    try {
        application->openWorkbook(source, false);
        QFAIL("opened");
    } catch (const WorkbookNotTaken& e) {
        QFAIL(qPrintable(QStringLiteral("handed on: ") + describe(e)));
    } catch (const AutomationError& e) {
        QCOMPARE(describe(e), message);
    }
}

// Saving into a folder that does not exist and saving over an existing directory must both throw,
// and the directory must still be empty afterwards.
void TestOdsEngine::failedSaveLeavesNothing() {
    const QString source =
        write(QStringLiteral("save.ods"),
              odsEntries(contentXml(sheet(row(value(1)) + repeatedRows(9, empty())))));
    const QString missing = dir_.filePath(QStringLiteral("no-such-folder/copy.ods"));
    QVERIFY_THROWS_EXCEPTION(AutomationError, reduce(source, missing));
    const QString folder = dir_.filePath(QStringLiteral("a-folder.ods"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY_THROWS_EXCEPTION(AutomationError, reduce(source, folder));
    QVERIFY(QDir(folder).isEmpty());
    // The private temporary copy of the cut content is gone too.
    QVERIFY(
        QDir::temp().entryList({QStringLiteral("quillmarsh-content-*")}, QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestOdsEngine)
#include "tst_odsengine.moc"
