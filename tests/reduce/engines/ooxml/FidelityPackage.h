/*
 * Builds, as literal bytes, a four-sheet workbook package and the worksheet XML that reducing its
 * "Data" sheet is expected to yield, so a test can compare the two. dataSheetIn joins the head,
 * the rows in their original form, 986 styled surplus rows, the merges and the tail. dataSheetOut
 * reuses the same pieces, swaps in the trimmed rows and merges, and rewrites the dimension and
 * column range. package wraps dataSheetIn with the other sheets and the parts the sheet's
 * relationships point to. On request it also adds a macro project and its workbook relationship.
 */
#pragma once

// A workbook package with most of what real workbooks carry around a bloated sheet: shared
// strings, shared and array formulas, booleans, errors, inline strings, merges crossing the
// edge, conditional formats, validations, hyperlinks, a table, a chart in a drawing, notes with
// their legacy drawing, a pivot table, a picture, a chart sheet, a sheet without surplus, and
// parts kept stored; written here byte by byte so a test can say what the cut must give.

#include "reduce/engines/ooxml/PackageBuilder.h"

namespace fidelity {

// Shared by input and expected output. dataSheetOut edits it by exact text replacement, so the
// dimension and col elements here must stay byte-identical to the patterns it searches for.
// Otherwise the replacements silently do nothing and the expected sheet keeps A1:Z1000.
inline const QByteArray kDataHead =
    "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>\r\n<dimension ref=\"A1:Z1000\"/>"
    "<sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"Z1000\" "
    "sqref=\"Z1000\"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
    "<cols><col min=\"1\" max=\"26\" width=\"12\" customWidth=\"1\"/></cols>\r\n<sheetData>";

// The rows that stay, with what they keep (cells right of G go).
inline const QByteArray kRow1In =
    "<row r=\"1\" spans=\"1:26\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>Price</t></is></c><c r=\"K1\" s=\"1\"/><c r=\"Z1\" "
    "s=\"1\"/></row>";
// Same row with K1 and Z1 removed and spans narrowed from 1:26 to 1:7, since G, the last kept
// column, is column 7.
inline const QByteArray kRow1Out =
    "<row r=\"1\" spans=\"1:7\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t>Price</t></is></c></row>";
// Rows 2 and 3 lie wholly inside A:G and appear unchanged in both sheets. They carry a number, a
// boolean, an error, the master of a shared formula spanning D2:D4 and an array formula over
// E2:E3, whose dependent cells D3, D4 and E3 are all kept.
inline const QByteArray kRows2to4 =
    "<row r=\"2\" spans=\"1:5\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"b\"><v>1</v></c>"
    "<c r=\"C2\" t=\"e\"><v>#N/A</v></c><c r=\"D2\"><f t=\"shared\" ref=\"D2:D4\" si=\"0\">A2*2</f>"
    "<v>2</v></c><c r=\"E2\"><f t=\"array\" ref=\"E2:E3\">A2:A3*10</f><v>10</v></c></row>"
    "<row r=\"3\" spans=\"1:5\"><c r=\"A3\"><v>2</v></c><c r=\"D3\"><f t=\"shared\" "
    "si=\"0\"/><v>4</v>"
    "</c><c r=\"E3\"><v>20</v></c></row>";
// Row 4 is split off from rows 2 and 3 because its H4 cell, which points at shared string 2, lies
// past G and is cut.
inline const QByteArray kRow4In =
    "<row r=\"4\" spans=\"1:8\"><c r=\"A4\"><v>3</v></c><c r=\"D4\"><f t=\"shared\" si=\"0\"/>"
    "<v>6</v></c><c r=\"H4\" t=\"s\"><v>2</v></c></row>";
// H4 is dropped and spans shrink from 1:8 to 1:7; the shared-formula follower D4 keeps si 0, so
// the D2:D4 group stays whole.
inline const QByteArray kRow4Out =
    "<row r=\"4\" spans=\"1:7\"><c r=\"A4\"><v>3</v></c><c r=\"D4\"><f t=\"shared\" si=\"0\"/>"
    "<v>6</v></c></row>";
// Row 5 and the empty styled row 14 are kept in both versions; row 14 has no cells yet still falls
// inside the kept block.
inline const QByteArray kRow5 =
    "<row r=\"5\" spans=\"1:7\"><c r=\"A5\"><v>5</v></c></row>"
    "<row r=\"14\" s=\"1\" customFormat=\"1\"/>";

// Rows 15 through 1000, 986 in all, are each empty but carry a row style, so only their formatting
// stretches the used range. The last one holds the valueless styled Z1000, which matches the
// head's dimension and selection.
inline QByteArray surplusRows() {
    QByteArray rows;
    for (int r = 15; r <= 1000; ++r) {
        // Only r == 1000 takes the long form; every other row closes itself with />.
        rows += "<row r=\"" + QByteArray::number(r) + "\" s=\"1\" customFormat=\"1\"" +
                (r == 1000 ? "><c r=\"Z1000\" s=\"1\"/></row>" : "/>");
    }
    return rows;
}

// The three merges cover three outcomes. A5:J6 straddles column G and is clipped, while K1:L2 lies
// wholly right of G and A20:B21 wholly below row 14, so both vanish.
inline const QByteArray kMergesIn =
    "<mergeCells count=\"3\"><mergeCell ref=\"A5:J6\"/><mergeCell ref=\"K1:L2\"/>"
    "<mergeCell ref=\"A20:B21\"/></mergeCells>";
// Count drops from 3 to 1; only the clipped A5:G6 remains.
inline const QByteArray kMergesOut =
    "<mergeCells count=\"1\"><mergeCell ref=\"A5:G6\"/></mergeCells>";

// Identical in both sheets: the conditional format over A1:Z1000 and the validation over A2:A1000
// keep their full ranges. The drawing, legacyDrawing, tablePart and hyperlink elements refer to
// rId1 to rId4 of kDataRelationships, so those ids must stay in step.
inline const QByteArray kDataTail =
    "<conditionalFormatting sqref=\"A1:Z1000\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
    "operator=\"greaterThan\"><formula>100</formula></cfRule></conditionalFormatting>"
    "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A2:A1000\"><formula1>0"
    "</formula1><formula2>9</formula2></dataValidation></dataValidations>"
    "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId4\"/></hyperlinks>"
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/><drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/>"
    "<tableParts count=\"1\"><tablePart r:id=\"rId3\"/></tableParts>"
    "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/"
    "main\"><x14:conditionalFormattings/>"
    "</ext></extLst>";

inline QByteArray dataSheetIn() {
    // The surplus rows sit between row 14 and </sheetData>, ahead of the merges and tail,
    // following SpreadsheetML element order.
    return worksheetXml(kDataHead + kRow1In + kRows2to4 + kRow4In + kRow5 + surplusRows() +
                        "</sheetData>" + kMergesIn + kDataTail);
}
// What the cut must make of it: the filled block ends at G (the note) and row 14 (the chart).
inline QByteArray dataSheetOut() {
    // Same pieces as dataSheetIn, minus surplusRows, with the row and merge pieces swapped for
    // their Out forms.
    QByteArray head = kDataHead;
    head.replace("<dimension ref=\"A1:Z1000\"/>", "<dimension ref=\"A1:G14\"/>");
    // The column widths past G go with the columns.
    head.replace("<col min=\"1\" max=\"26\"", "<col min=\"1\" max=\"7\"");
    return worksheetXml(head + kRow1Out + kRows2to4 + kRow4Out + kRow5 + "</sheetData>" +
                        kMergesOut + kDataTail);
}

// Its dimension A1:B2 already equals its filled cells, so nothing lies beyond its block.
inline const QByteArray kPlainSheet = worksheetXml(
    "<dimension ref=\"A1:B2\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\">"
    "<f>A1+1</f><v>2</v></c></row><row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row></sheetData>");

// DrawingML anchor cells are zero-based, so "from" col 1 row 6 is B7. "to" row 14 with offset 0
// ends at the top edge of row 15, so the chart covers through row 14, and "to" col 4 enters column
// E by 304800 EMU. The absolute anchor's y of 99999999 EMU lies far below any kept row.
inline const QByteArray kDrawing =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>6</"
    "xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:colOff>304800</"
    "xdr:colOff>"
    "<xdr:row>14</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\">"
    "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
    "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
    "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId1\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>"
    "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>"
    "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"99999999\"/><xdr:ext cx=\"1\" cy=\"1\"/>"
    "<xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>";

// The single note sits at G3 with author index 0; the VML shape gives the same cell as zero-based
// row 2, column 6.
inline const QByteArray kComments =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>"
    "<author>A</author></authors><commentList><comment ref=\"G3\" authorId=\"0\"><text><r><t>note"
    "</t></r></text></comment></commentList></comments>";

// rId5 uses a package-absolute target while the others are relative to the sheet's folder. No
// element of the sheet XML names rId5 or rId6, so the comments and pivot table are reachable only
// through these relationships.
inline const QByteArray kDataRelationships =
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/drawing\" Target=\"../drawings/drawing1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/vmlDrawing\" Target=\"../drawings/vmlDrawing1.vml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/table\" Target=\"../tables/table1.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/comments\" Target=\"/xl/comments1.xml\"/>"
    "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/pivotTable\" Target=\"../pivotTables/pivotTable1.xml\"/>";

// The package; workbookType and the vbaProject decide xlsx, xlsm, xltx or xltm.
inline PackageBuilder package(const QString& workbookType, bool withMacros) {
    // Shared string indices 0 and 1 are used by A1 and B1; index 2 is referenced only by H4, which
    // the cut removes.
    PackageBuilder b;
    b.workbookType = workbookType;
    b.sharedStrings = {QStringLiteral("Name"), QStringLiteral("Qty"), QString()};
    // Data is the only sheet given relationships, and each of their internal targets is supplied
    // in extraParts below.
    b.sheets.append({QStringLiteral("Data"), dataSheetIn(), kDataRelationships});
    b.sheets.append({QStringLiteral("Plain"), kPlainSheet, {}});
    // The chart sheet passes a fourth field, the chartsheet kind, and no relationships of its own.
    b.sheets.append(
        {QStringLiteral("Chart"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><chartsheet "
         "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetViews>"
         "<sheetView workbookViewId=\"0\"/></sheetViews></chartsheet>",
         {},
         QStringLiteral("chartsheet")});
    // A sheet with only a one-cell dimension and empty sheetData, the smallest worksheet shape in
    // the package.
    b.sheets.append(
        {QStringLiteral("Empty"), worksheetXml("<dimension ref=\"A1\"/><sheetData/>"), {}});
    // Paths must match the relationship targets. drawing1.xml, vmlDrawing1.vml, table1.xml and
    // pivotTable1.xml resolve from the sheet's ../ targets, comments1.xml from the absolute one,
    // and chart1.xml from the drawing's own rels. The chart series, table A1:C4, pivot location
    // J1:K3 and cache source A1:C1000 all name ranges that reach past the kept block. The image is
    // given a trailing true.
    b.extraParts = {
        {"xl/drawings/drawing1.xml", kDrawing},
        {"xl/drawings/_rels/drawing1.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
         "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
         "officeDocument/2006/relationships/chart\" Target=\"../charts/chart1.xml\"/>"
         "</Relationships>"},
        {"xl/charts/chart1.xml",
         "<?xml version=\"1.0\"?><c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/"
         "drawingml/2006/chart\"><c:chart><c:plotArea><c:barChart><c:ser><c:val><c:numRef>"
         "<c:f>Data!$A$2:$A$1000</c:f></c:numRef></c:val></c:ser></c:barChart></c:plotArea>"
         "</c:chart></c:chartSpace>"},
        {"xl/drawings/vmlDrawing1.vml",
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape><x:ClientData "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" ObjectType=\"Note\"><x:Row>2</x:Row>"
         "<x:Column>6</x:Column></x:ClientData></v:shape></xml>"},
        {"xl/comments1.xml", kComments},
        {"xl/tables/table1.xml",
         "<?xml version=\"1.0\"?><table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
         "2006/main\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:C4\"><tableColumns "
         "count=\"3\">"
         "<tableColumn id=\"1\" name=\"Name\"/><tableColumn id=\"2\" name=\"Qty\"/>"
         "<tableColumn id=\"3\" name=\"Price\"/></tableColumns></table>"},
        {"xl/pivotTables/pivotTable1.xml",
         "<?xml version=\"1.0\"?><pivotTableDefinition xmlns=\"http://schemas.openxmlformats.org/"
         "spreadsheetml/2006/main\" name=\"P\" cacheId=\"1\"><location ref=\"J1:K3\" "
         "firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/></pivotTableDefinition>"},
        {"xl/pivotCache/pivotCacheDefinition1.xml",
         "<?xml version=\"1.0\"?><pivotCacheDefinition xmlns=\"http://schemas.openxmlformats.org/"
         "spreadsheetml/2006/main\"><cacheSource type=\"worksheet\"><worksheetSource "
         "ref=\"A1:C1000\" sheet=\"Data\"/></cacheSource></pivotCacheDefinition>"},
        {"xl/media/image1.png", QByteArray("\x89PNG\r\n\x1a\n-not-really-", 20), true},
        {"docProps/core.xml",
         "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/"
         "package/2006/metadata/core-properties\"/>"},
    };
    // Macro parts are added only when requested: 4096 deterministic bytes from i * 7 % 251, each
    // in 0 to 250, also given the trailing true. A workbook relationship to vbaProject.bin is
    // added with them.
    if (withMacros) {
        QByteArray vba;
        for (int i = 0; i < 4096; ++i) vba += char(i * 7 % 251);
        b.extraParts.append({"xl/vbaProject.bin", vba, true});
        b.extraWorkbookRelations =
            "<Relationship Id=\"rIdV\" "
            "Type=\"http://schemas.microsoft.com/office/2006/relationships/"
            "vbaProject\" Target=\"vbaProject.bin\"/>";
    }
    return b;
}

}  // namespace fidelity
