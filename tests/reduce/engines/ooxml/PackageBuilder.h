/*
 * Builds the entry list of a small SpreadsheetML package from fields a test fills in, and writes
 * it with writeZip. entries() derives every generated part from the one sheets list. A sheet's
 * position i gives its part path through partPath, its sheetId and its relationship Id rId(i+1)
 * alike. That keeps the content types, the workbook, the workbook relationships and the sheet
 * parts in step. The extra* fields are spliced verbatim into the generated XML, and extraParts are
 * appended last, so a test controls exactly which entries exist and in what order. Nothing is
 * escaped or checked, so text given here reaches the package as written.
 */
#pragma once

// Writes small Office Open XML workbook packages from literal XML, for the OOXML engine's
// tests: exactly the parts, order and compression a test asks for.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "reduce/package/ZipFixture.h"

inline const char* const kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

// A worksheet part: the head, body, and the closing tag.
inline QByteArray worksheetXml(const QByteArray& body) {
    // The body goes in as given, unescaped, between the head and the closing tag.
    return QByteArray(kSheetHead) + body + "</worksheet>";
}

// One sheet of the package. Its position in PackageBuilder::sheets, not its name, decides its part
// path, its sheetId and its relationship Id.
struct SheetPart {
    QString name;
    QByteArray xml;
    // Holds only Relationship elements. entries() wraps them in a Relationships root and writes
    // them as a _rels part beside the sheet part.
    QByteArray relationships;                    // the sheet's own _rels part, empty for none
    // Any value other than exactly "worksheet" puts the part under chartsheets with the chartsheet
    // content type, while the workbook relationship Type is built from the text of kind itself.
    QString kind = QStringLiteral("worksheet");  // or "chartsheet"
};

// A workbook package: content types, package relationships, workbook, its relationships,
// a small styles part, shared strings, the sheets, and any extra parts in the given order.
class PackageBuilder {
  public:
    // Written as the content type of /xl/workbook.xml. Tests swap it for template, macro-enabled
    // or binary types to choose how the engine classifies the package.
    QString workbookType = QStringLiteral(
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    QList<SheetPart> sheets;
    // A string's index in this list is the value a t="s" cell refers to. Items are written
    // unescaped, and an empty QString becomes an empty <t>.
    QStringList sharedStrings;
    QList<PackageEntry> extraParts;     // written after the sheets
    // Inserted just before </Types>, after the styles and sharedStrings overrides. Parts with no
    // override take their type from the Defaults by extension.
    QByteArray extraContentTypes;       // more Default/Override elements
    // Appended after rIdS and rIdT, so their Ids must differ from those and from the sheets' rId1
    // to rIdN.
    QByteArray extraWorkbookRelations;  // more Relationship elements
    QByteArray workbookExtra;           // elements after <sheets> (e.g. definedNames)
    QByteArray styles;                  // the styles part; empty for kStyles

    // Produces the entries in a fixed order: content types, package relationships, workbook,
    // workbook relationships, styles and shared strings. Then comes each sheet, followed by its
    // own relationships part when it has one, and last the extraParts. Tests compare source and
    // output entries by index, so they rely on this order. Every call rebuilds all the XML from
    // the current fields.
    QList<PackageEntry> entries() const {
        QList<PackageEntry> out;
        QByteArray types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
            "<Default Extension=\"png\" ContentType=\"image/png\"/>"
            "<Default Extension=\"vml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
            workbookType.toUtf8() + "\"/>";
        // One Override per sheet, in sheets order. For example, sheet 0 of kind worksheet gives
        // /xl/worksheets/sheet1.xml with the worksheet type.
        for (int i = 0; i < sheets.size(); ++i) {
            types +=
                "<Override PartName=\"/xl/" + partPath(i) + "\" ContentType=\"" +
                (sheets[i].kind == "worksheet"
                     ? "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"
                     : "application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml") +
                "\"/>";
        }
        // The styles and sharedStrings overrides are always declared, because both parts are
        // always written below, even with no strings.
        types +=
            "<Override PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>" +
            extraContentTypes + "</Types>";
        out.append(PackageEntry{"[Content_Types].xml", types});
        // The package relationship points at the workbook. Its rId1 lives in a different
        // relationships part from the sheets' rId1, so the two do not clash.
        out.append(PackageEntry{
            "_rels/.rels",
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                       "officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>")});
        QByteArray workbook =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
            "relationships\"><sheets>";
        QByteArray rels =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (int i = 0; i < sheets.size(); ++i) {
            // Numbering from 1 ties three values together: index 1 gives rId2, sheetId 2 and,
            // through partPath, sheet2.xml.
            const QByteArray id = "rId" + QByteArray::number(i + 1);
            workbook += "<sheet name=\"" + sheets[i].name.toUtf8() + "\" sheetId=\"" +
                        QByteArray::number(i + 1) + "\" r:id=\"" + id + "\"/>";
            rels +=
                "<Relationship Id=\"" + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
                sheets[i].kind.toUtf8() + "\" Target=\"" + partPath(i) + "\"/>";
        }
        // workbookExtra lands between </sheets> and </workbook>.
        workbook += "</sheets>" + workbookExtra + "</workbook>";
        // rIdS and rIdT are not of the rIdN form, so they cannot collide with sheet Ids however
        // many sheets there are.
        rels +=
            "<Relationship Id=\"rIdS\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>"
            "<Relationship Id=\"rIdT\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "sharedStrings\" "
            "Target=\"sharedStrings.xml\"/>" +
            extraWorkbookRelations + "</Relationships>";
        out.append(PackageEntry{"xl/workbook.xml", workbook});
        out.append(PackageEntry{"xl/_rels/workbook.xml.rels", rels});
        // An empty styles field falls back to kStyles, so this builder never writes an empty
        // styles part.
        out.append(PackageEntry{"xl/styles.xml", styles.isEmpty() ? QByteArray(kStyles) : styles});
        // count and uniqueCount are both the list size, e.g. 2 for {"x", ""}. Duplicate strings in
        // the list would still each be counted.
        QByteArray strings =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
            QByteArray::number(sharedStrings.size()) + "\" uniqueCount=\"" +
            QByteArray::number(sharedStrings.size()) + "\">";
        for (const QString& s : sharedStrings) {
            strings += "<si><t>" + s.toUtf8() + "</t></si>";
        }
        out.append(PackageEntry{"xl/sharedStrings.xml", strings + "</sst>"});
        for (int i = 0; i < sheets.size(); ++i) {
            out.append(PackageEntry{"xl/" + partPath(i), sheets[i].xml});
            if (!sheets[i].relationships.isEmpty()) {
                // For partPath "worksheets/sheet1.xml", file is "sheet1.xml" and folder is
                // "worksheets", so the entry is xl/worksheets/_rels/sheet1.xml.rels.
                const QByteArray file = partPath(i).mid(partPath(i).lastIndexOf('/') + 1);
                const QByteArray folder = partPath(i).left(partPath(i).lastIndexOf('/'));
                out.append(PackageEntry{
                    "xl/" + folder + "/_rels/" + file + ".rels",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                    "<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                        sheets[i].relationships + "</Relationships>"});
            }
        }
        // Extra parts come after every sheet and sheet relationships part, in the order given.
        out += extraParts;
        return out;
    }

    // Writes exactly entries(). How each entry is compressed is left to the PackageEntry values.
    void write(const QString& path) const { writeZip(path, entries()); }

    // Derived from position and kind alone: i = 2 of kind chartsheet gives chartsheets/sheet3.xml.
    // i must be a valid index into sheets.
    QByteArray partPath(int i) const {
        return (sheets[i].kind == "worksheet" ? "worksheets/sheet" : "chartsheets/sheet") +
               QByteArray::number(i + 1) + ".xml";
    }

    // The default styles part. cellXfs index 0 is the plain format, and index 1 applies fill 2, a
    // solid fill, so the tests' s="1" cells, rows and columns carry a real format. The first two
    // fills are the none and gray125 patterns.
    static constexpr const char* kStyles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>"
        "<fill><patternFill patternType=\"solid\"><fgColor "
        "rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
        "xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" "
        "applyFill=\"1\"/></cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles>"
        "</styleSheet>";
};
