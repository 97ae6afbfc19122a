/*
 * Generates, deterministically from a Spec, a styles part crowded with cell formats and named
 * styles, plus two worksheets whose cells point into it, and wraps them in a PackageBuilder.
 * stylesXml writes fixed font, fill, border and number-format tables, four built-in named styles
 * followed by spec.namedStyles copies, and spec.cellFormats entries from cellFormat. From index 10
 * on, every fifth entry restates an earlier one in other wording. dataSheet styles its block only
 * with formats from the first third of cellXfs via blockFormat, and its surplus rows only with the
 * rest via surplusFormat. Every choice comes from pick, a hash of an index and a salt.
 */
#pragma once

// A workbook package whose styles part looks like years of copy and paste left it: many cell
// formats, most used by no cell and some written twice in other words, named styles
// "Normal 2", "Normal 3", … that nothing uses, built-in named styles, custom number formats,
// fonts, fills and borders of every kind; a sheet whose block of values uses a spread of them,
// with formatted rows and cells below it that the cut removes, and a sheet without surplus.

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "reduce/engines/ooxml/PackageBuilder.h"

namespace formats {

struct Spec {
    // Index 0 is always the plain default; every other entry comes from cellFormat.
    int cellFormats = 300;  // cellXfs entries
    // Also bounds the xfId choice in cellFormat: a cell format may point at any of the 4 +
    // namedStyles cellStyleXfs.
    int namedStyles = 60;   // custom named styles, besides four built-in ones
    int dataRows = 20;      // the block of values on the sheet "Data"
    // Surplus cells go five columns past the block, so the default 8 puts them in column M.
    int dataColumns = 8;
    // Rows dataRows + 1 through dataRows + formattedRows, which is 21 to 420 with the defaults.
    int formattedRows = 400;  // formatted rows below the block, each with a formatted cell
};

// Deterministic choices: the same spec always gives the same bytes.
inline unsigned pick(unsigned i, unsigned salt) { return (i * 2654435761u ^ salt * 40503u) >> 7; }

// Index 0 is the plain Calibri 11 used by the default format and Normal. stylesXml counts these
// arrays with std::size, so entries can be added without touching any count.
inline const char* const kFonts[] = {
    "<font><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font>",
    "<font><b/><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font>",
    "<font><i/><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font>",
    "<font><u/><sz val=\"11\"/><color rgb=\"FF000000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font>",
    "<font><b/><sz val=\"14\"/><color rgb=\"FF1F4E79\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font>",
    "<font><sz val=\"11\"/><color rgb=\"FFFF0000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
    "</font>",
    "<font><sz val=\"10\"/><color rgb=\"FF000000\"/><name val=\"Arial\"/><family val=\"2\"/>"
    "</font>",
    "<font><b/><i/><u val=\"double\"/><sz val=\"12\"/><color rgb=\"FF00B050\"/><name "
    "val=\"Calibri\"/><family val=\"2\"/></font>",
};
// Indices 0 and 1 are the conventional leading none and gray125 fills; cellFormat never picks 1
// and picks 0 only for "no fill".
inline const char* const kFills[] = {
    "<fill><patternFill patternType=\"none\"/></fill>",
    "<fill><patternFill patternType=\"gray125\"/></fill>",
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>",
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFDDEBF7\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>",
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFC7CE\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>",
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00B050\"/><bgColor "
    "indexed=\"64\"/></patternFill></fill>",
};
// Index 0 is the empty border, the only one for which cellFormat writes no applyBorder.
inline const char* const kBorders[] = {
    "<border><left/><right/><top/><bottom/><diagonal/></border>",
    "<border><left style=\"thin\"><color indexed=\"64\"/></left><right style=\"thin\"><color "
    "indexed=\"64\"/></right><top style=\"thin\"><color indexed=\"64\"/></top><bottom "
    "style=\"thin\"><color indexed=\"64\"/></bottom><diagonal/></border>",
    "<border><left/><right/><top/><bottom style=\"medium\"><color indexed=\"64\"/></bottom>"
    "<diagonal/></border>",
    "<border><left/><right/><top style=\"double\"><color rgb=\"FFFF0000\"/></top><bottom/>"
    "<diagonal/></border>",
    "<border><left style=\"dashed\"><color indexed=\"64\"/></left><right style=\"dashed\"><color "
    "indexed=\"64\"/></right><top/><bottom/><diagonal/></border>",
};
// Custom codes start at 164, the first id above the built-in range.
inline const char* const kNumberFormats[] = {
    "<numFmt numFmtId=\"164\" formatCode=\"0.000\"/>",
    "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\\ &quot;€&quot;\"/>",
    "<numFmt numFmtId=\"166\" formatCode=\"yyyy\\-mm\\-dd\"/>",
    "<numFmt numFmtId=\"167\" formatCode=\"0.0%\"/>",
    "<numFmt numFmtId=\"168\" formatCode=\"[Red]\\-#,##0\"/>",
    "<numFmt numFmtId=\"169\" formatCode=\"#,##0.0000\"/>",  // used by no format
};
// Ids a cell format may use: built-in ones below 164, which need no numFmt entry, and the custom
// 164 to 168. 169 is not listed, so no format picks it.
inline const int kCellNumberFormats[] = {0, 2, 4, 9, 14, 49, 164, 165, 166, 167, 168};
// "general" at index 0 means no horizontal attribute is written.
inline const char* const kAlignments[] = {"general", "left", "center", "right"};

// The four built-in named styles first (Normal, Good, Heading 1, Percent), then the custom ones.
inline constexpr int kBuiltinStyles = 4;

inline QByteArray cellFormat(const Spec& spec, int i) {
    // Returns the fixed default with every id and the style at 0, before any pick is made.
    if (i == 0) {
        return "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    }
    // Every fifth one repeats an earlier one in other words: the order of its attributes, the
    // defaults left out, "true" for "1".
    const bool repeat = i % 5 == 0 && i > 5;
    // A copy reuses the picks of i - 3, so format 10 takes n = 7. Since i - 3 leaves remainder 2
    // mod 5, it is never itself a copy, so each copy restates an ordinary format.
    const unsigned n = repeat ? unsigned(i - 3) : unsigned(i);
    // Each attribute hashes n with its own salt, and the modulo maps the result into the table;
    // for example pick(0, 1) is 40503 >> 7 = 316. The same n always yields the same choices, which
    // is what makes a copy match its original.
    const int numFmt = kCellNumberFormats[pick(n, 1) % std::size(kCellNumberFormats)];
    const int font = int(pick(n, 2) % std::size(kFonts));
    const int fillChoice = int(pick(n, 3) % 5);
    // fillChoice 0 means no fill, and 1 to 4 map to fills 2 to 5.
    const int fill = fillChoice == 0 ? 0 : fillChoice + 1;  // never gray125
    const int border = int(pick(n, 4) % std::size(kBorders));
    const int styles = kBuiltinStyles + spec.namedStyles;
    // One format in four points at a named style chosen among all 4 + namedStyles; the rest use
    // Normal at 0.
    const int xfId = pick(n, 5) % 4 == 0 ? int(pick(n, 6) % unsigned(styles)) : 0;
    const char* horizontal = kAlignments[pick(n, 7) % std::size(kAlignments)];
    const bool wrap = pick(n, 8) % 3 == 0;
    // Indent is drawn only for left alignment, the one kAlignments value starting with 'l', and
    // ranges from 0 to 2.
    const int indent = horizontal[0] == 'l' ? int(pick(n, 9) % 3) : 0;
    const bool unlocked = pick(n, 10) % 6 == 0;
    const bool hidden = pick(n, 11) % 9 == 0;
    const bool plainAlignment = !std::strcmp(horizontal, "general");
    // An alignment element is needed when horizontal, wrap or indent differs from its default.
    const bool aligned = !plainAlignment || wrap || indent;
    QByteArray children;
    if (aligned) {
        children += "<alignment";
        if (!plainAlignment) children += QByteArray(" horizontal=\"") + horizontal + "\"";
        if (indent) children += " indent=\"" + QByteArray::number(indent) + "\"";
        if (wrap) children += repeat ? " wrapText=\"true\"" : " wrapText=\"1\"";
        children += "/>";
    } else if (repeat) {
        children += "<alignment horizontal=\"general\"/>";  // the defaults, written out
    }
    // Protection lists only what differs from the defaults of locked and not hidden.
    if (unlocked || hidden) {
        children += "<protection";
        if (unlocked) children += " locked=\"0\"";
        if (hidden) children += " hidden=\"1\"";
        children += "/>";
    }
    QByteArray xf;
    // Copy wording puts xfId and borderId first, then each nonzero id next to its apply flag. Ids
    // of 0 are left out and true stands for 1.
    if (repeat) {
        xf = "<xf xfId=\"" + QByteArray::number(xfId) + "\" borderId=\"" +
             QByteArray::number(border) + "\"";
        if (fill) xf += " fillId=\"" + QByteArray::number(fill) + "\" applyFill=\"true\"";
        if (font) xf += " fontId=\"" + QByteArray::number(font) + "\" applyFont=\"true\"";
        if (numFmt) {
            xf += " numFmtId=\"" + QByteArray::number(numFmt) + "\" applyNumberFormat=\"true\"";
        }
        if (border) xf += " applyBorder=\"true\"";
    } else {
        // Ordinary wording writes all five ids in fixed order and sets an apply flag only for a
        // nonzero id.
        xf = "<xf numFmtId=\"" + QByteArray::number(numFmt) + "\" fontId=\"" +
             QByteArray::number(font) + "\" fillId=\"" + QByteArray::number(fill) +
             "\" borderId=\"" + QByteArray::number(border) + "\" xfId=\"" +
             QByteArray::number(xfId) + "\"";
        if (numFmt) xf += " applyNumberFormat=\"1\"";
        if (font) xf += " applyFont=\"1\"";
        if (fill) xf += " applyFill=\"1\"";
        if (border) xf += " applyBorder=\"1\"";
    }
    // The alignment and protection flags follow the same split between 1 and true.
    if (aligned) xf += repeat ? " applyAlignment=\"true\"" : " applyAlignment=\"1\"";
    if (unlocked || hidden) {
        xf += repeat ? " applyProtection=\"true\"" : " applyProtection=\"1\"";
    }
    // Self-closing when there are no alignment or protection children.
    return children.isEmpty() ? xf + "/>" : xf + ">" + children + "</xf>";
}

inline QByteArray stylesXml(const Spec& spec) {
    // Sections follow the schema's order: numFmts, fonts, fills, borders, cellStyleXfs, cellXfs,
    // cellStyles, dxfs, tableStyles.
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "mc:Ignorable=\"x14ac\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/"
        "2009/9/ac\">";
    out += "<numFmts count=\"" + QByteArray::number(int(std::size(kNumberFormats))) + "\">";
    for (const char* f : kNumberFormats) out += f;
    out += "</numFmts><fonts count=\"" + QByteArray::number(int(std::size(kFonts))) +
           "\" x14ac:knownFonts=\"1\">";
    for (const char* f : kFonts) out += f;
    out += "</fonts><fills count=\"" + QByteArray::number(int(std::size(kFills))) + "\">";
    for (const char* f : kFills) out += f;
    out += "</fills><borders count=\"" + QByteArray::number(int(std::size(kBorders))) + "\">";
    for (const char* b : kBorders) out += b;
    // cellStyleXfs holds the four built-ins at 0 to 3, matching the xfIds the cellStyles below
    // give them, followed by the custom copies from index 4.
    const int styles = kBuiltinStyles + spec.namedStyles;
    out += "</borders><cellStyleXfs count=\"" + QByteArray::number(styles) + "\">";
    out += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";  // Normal
    out +=
        "<xf numFmtId=\"0\" fontId=\"5\" fillId=\"4\" borderId=\"0\" applyNumberFormat=\"0\" "
        "applyBorder=\"0\" applyAlignment=\"0\" applyProtection=\"0\"/>";  // Good
    out +=
        "<xf numFmtId=\"0\" fontId=\"4\" fillId=\"0\" borderId=\"2\" applyNumberFormat=\"0\" "
        "applyFill=\"0\" applyAlignment=\"0\" applyProtection=\"0\"/>";  // Heading 1
    out +=
        "<xf numFmtId=\"9\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyFont=\"0\" "
        "applyFill=\"0\" applyBorder=\"0\" applyAlignment=\"0\" applyProtection=\"0\"/>";
    // Every tenth copy (s % 10 == 9) gets bold font 1 and fill 3; the others are byte-identical to
    // Normal.
    for (int s = 0; s < spec.namedStyles; ++s) {
        // Copies of Normal, as pasting from other workbooks leaves them; some with a fill.
        out += s % 10 == 9 ? "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"3\" borderId=\"0\"/>"
                           : "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
    }
    out += "</cellStyleXfs><cellXfs count=\"" + QByteArray::number(spec.cellFormats) + "\">";
    for (int i = 0; i < spec.cellFormats; ++i) out += cellFormat(spec, i);
    // The count equals styles: three built-ins, then namedStyles customs, then Percent. The list
    // is not in xfId order, so a style's position here differs from its xfId.
    out += "</cellXfs><cellStyles count=\"" + QByteArray::number(styles) + "\">";
    out += "<cellStyle name=\"Good\" xfId=\"1\" builtinId=\"26\"/>";
    out += "<cellStyle name=\"Heading 1\" xfId=\"2\" builtinId=\"16\"/>";
    out += "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>";
    for (int s = 0; s < spec.namedStyles; ++s) {
        // Custom names start at "Normal 2": copy s points at xfId 4 + s, so s = 0 gives "Normal 2"
        // on xfId 4. Only built-ins carry a builtinId.
        out += "<cellStyle name=\"Normal " + QByteArray::number(s + 2) + "\" xfId=\"" +
               QByteArray::number(kBuiltinStyles + s) + "\"/>";
    }
    out += "<cellStyle name=\"Percent\" xfId=\"3\" builtinId=\"5\"/>";
    out +=
        "</cellStyles><dxfs count=\"1\"><dxf><font><b/><color rgb=\"FF9C0006\"/></font><fill>"
        "<patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs>"
        "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
        "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return out;
}

// Bijective base 26 from a one-based column: 13 gives M and 26 gives Z. For 28, 27 % 26 gives B
// and 27 / 26 = 1 then gives A, prepended into AB; 0 or less gives an empty name.
inline QByteArray columnName(int c) {
    QByteArray s;
    while (c > 0) {
        s.prepend(char('A' + (c - 1) % 26));
        c = (c - 1) / 26;
    }
    return s;
}

// The format of a cell of the block: a spread over the first third of the table.
inline int blockFormat(const Spec& spec, int r, int c) {
    // used is a third of the table but at least 2, and the result lies in 1 to used - 1. With 300
    // formats, used = 100 and values run from 1 to 99, never the default 0.
    const int used = std::max(2, spec.cellFormats / 3);
    return 1 + int(pick(unsigned(r * 1000 + c), 12) % unsigned(used - 1));
}
// The format of what lies below the block: the rest of the table.
inline int surplusFormat(const Spec& spec, int r) {
    // Results lie in used to cellFormats - 1, disjoint from blockFormat's range whenever
    // cellFormats exceeds used; with 300 formats that is 100 to 299. rest and the min clamp keep
    // tiny tables in range: with 2 formats, used and rest are 2 and 1, and the min turns 2 into 1.
    const int used = std::max(2, spec.cellFormats / 3);
    const int rest = std::max(1, spec.cellFormats - used);
    return std::min(spec.cellFormats - 1, used + int(pick(unsigned(r), 13) % unsigned(rest)));
}

inline QByteArray dataSheet(const Spec& spec) {
    // The dimension reaches the surplus column and the last formatted row, M420 by default. Column
    // A's width style is blockFormat of row 0, a key no data cell uses.
    QByteArray body = "<dimension ref=\"A1:" + columnName(spec.dataColumns + 5) +
                      QByteArray::number(spec.dataRows + spec.formattedRows) +
                      "\"/><sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" "
                      "max=\"1\" width=\"14\" style=\"" +
                      QByteArray::number(blockFormat(spec, 0, 1)) +
                      "\" customWidth=\"1\"/></cols><sheetData>";
    for (int r = 1; r <= spec.dataRows; ++r) {
        body += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 1; c <= spec.dataColumns; ++c) {
            body += "<c r=\"" + columnName(c) + QByteArray::number(r) + "\" s=\"" +
                    QByteArray::number(blockFormat(spec, r, c)) + "\"";
            // Rows after the header end in a formula cell in the last block column, and row 1
            // holds inline-string headers. Other cells get r * 2.5 + c * 1000.125, so B3 is
            // 2007.75.
            if (c == spec.dataColumns && r > 1) {
                body += "><f>A" + QByteArray::number(r) + "*2</f><v>" +
                        QByteArray::number(r * 2.5 * 2) + "</v></c>";
            } else if (r == 1) {
                body += " t=\"inlineStr\"><is><t>Head " + QByteArray::number(c) + "</t></is></c>";
            } else {
                body += "><v>" + QByteArray::number(r * 2.5 + c * 1000.125) + "</v></c>";
            }
        }
        body += "</row>";
    }
    // Each surplus row puts one format on the row and on its single empty cell five columns right
    // of the block. The format comes from surplusFormat's upper range.
    for (int r = spec.dataRows + 1; r <= spec.dataRows + spec.formattedRows; ++r) {
        const QByteArray s = QByteArray::number(surplusFormat(spec, r));
        body += "<row r=\"" + QByteArray::number(r) + "\" s=\"" + s +
                "\" customFormat=\"1\"><c r=\"" + columnName(spec.dataColumns + 5) +
                QByteArray::number(r) + "\" s=\"" + s + "\"/></row>";
    }
    return worksheetXml(body +
                        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" "
                        "bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>");
}

// A sheet without surplus: only renumbered.
inline QByteArray otherSheet(const Spec& spec) {
    // Rows offset by 50 keep these formats in the block range but with picks unlike Data's. Values
    // are r * 10 + c, so C5 holds 53.
    QByteArray body = "<dimension ref=\"A1:C5\"/><sheetData>";
    for (int r = 1; r <= 5; ++r) {
        body += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 1; c <= 3; ++c) {
            body += "<c r=\"" + columnName(c) + QByteArray::number(r) + "\" s=\"" +
                    QByteArray::number(blockFormat(spec, r + 50, c)) + "\"><v>" +
                    QByteArray::number(r * 10 + c) + "</v></c>";
        }
        body += "</row>";
    }
    return worksheetXml(body + "</sheetData>");
}

inline PackageBuilder package(const Spec& spec) {
    // Only styles and the two sheets are set here; no relationships or extra parts are added.
    PackageBuilder b;
    b.styles = stylesXml(spec);
    b.sheets.append({QStringLiteral("Data"), dataSheet(spec), {}});
    b.sheets.append({QStringLiteral("Other"), otherSheet(spec), {}});
    return b;
}

}  // namespace formats
