/*
 * Reads single parts of a spreadsheet zip package with streaming XML handlers. Each reader finds
 * its part's entry, runs package::parseEntry with one handler under the caller's inflate bound,
 * and returns what the handler gathered. A missing part throws PackageDamaged, except a missing
 * relationships part, which gives an empty list. Handlers keep only the state that must survive
 * between startElement, characters and endElement calls, such as a nesting depth, a phonetic-run
 * counter or a stack of open anchors. The free functions at the end convert between "B12"-style
 * references and 1-based column and row numbers within kMaxColumns and kMaxRows.
 */
#include "reduce/engines/ooxml/PackageParts.h"

#include <QDir>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "reduce/engines/ooxml/OoxmlNames.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/ZipArchive.h"

namespace ooxml {

using package::attribute;
using package::isName;
using package::localName;
using package::PackageDamaged;
using package::PackageNotTaken;
using package::parseEntry;
using package::XmlHandler;
using package::ZipArchive;

namespace {

// Looks up a part that must exist and returns its archive index; its absence is treated as damage,
// not as an empty part.
std::uint64_t entryOf(const ZipArchive& archive, const QString& partName) {
    const auto index = archive.find(partName);
    if (!index) {
        throw PackageDamaged(
            QStringLiteral("The workbook package is damaged: its part %1 is missing.")
                .arg(partName));
    }
    return *index;
}

// Refuses the part when an element's name begins with kStrictPrefix, i.e. the element is in one of
// the strict namespaces.
void refuseStrict(const char* name, const QString& partName) {
    if (std::strncmp(name, kStrictPrefix, std::strlen(kStrictPrefix)) == 0) {
        throw PackageNotTaken(
            QStringLiteral("The part %1 uses the strict Open XML namespaces.").arg(partName));
    }
}

// Collects every Relationship element in document order and checks every element, not just the
// root, for strict namespaces. Targets without TargetMode="External" are resolved against the
// source part, so callers get package part names. External targets stay exactly as written.
class RelationshipsHandler : public XmlHandler {
  public:
    RelationshipsHandler(QString source, QString partName)
        : source_(std::move(source)), partName_(std::move(partName)) {}
    QList<Relationship> result;

    void startElement(const char* name, const char** attributes) override {
        refuseStrict(name, partName_);
        if (!isName(name, kPackageRelNs, "Relationship")) {
            return;
        }
        Relationship r;
        r.id = QString::fromUtf8(attribute(attributes, "Id"));
        r.type = QString::fromUtf8(attribute(attributes, "Type"));
        const char* mode = attribute(attributes, "TargetMode");
        r.external = mode && std::strcmp(mode, "External") == 0;
        const QString target = QString::fromUtf8(attribute(attributes, "Target"));
        // For example, source "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
        // "xl/worksheets/sheet1.xml".
        r.target = r.external ? target : resolvePartName(source_, target);
        result.append(r);
    }
    void endElement(const char*) override {}

  private:
    QString source_;
    QString partName_;
};

// Looks for both the Override that names this part and the Default for its extension during one
// parse; readContentType then prefers the Override.
class ContentTypesHandler : public XmlHandler {
  public:
    explicit ContentTypesHandler(QString part) : part_(std::move(part)) {
        // The extension is the text after the last dot, lowercased so that it compares with the
        // lowercased Extension attributes: "xl/Sheet.XML" gives "xml".
        extension_ = part_.section(QLatin1Char('.'), -1).toLower();
    }
    QString overrideType;
    QString defaultType;

    void startElement(const char* name, const char** attributes) override {
        refuseStrict(name, QStringLiteral("[Content_Types].xml"));
        if (isName(name, kContentTypesNs, "Override")) {
            QString partName = QString::fromUtf8(attribute(attributes, "PartName"));
            if (partName.startsWith(QLatin1Char('/'))) {
                partName.remove(0, 1);
            }
            // Override names carry a leading "/", part names here do not, so it is stripped and
            // the comparison ignores case. When several entries match, the last one wins.
            if (partName.compare(part_, Qt::CaseInsensitive) == 0) {
                overrideType = QString::fromUtf8(attribute(attributes, "ContentType"));
            }
        } else if (isName(name, kContentTypesNs, "Default")) {
            const QString ext = QString::fromUtf8(attribute(attributes, "Extension")).toLower();
            if (ext == extension_) {
                defaultType = QString::fromUtf8(attribute(attributes, "ContentType"));
            }
        }
    }
    void endElement(const char*) override {}

  private:
    QString part_;
    QString extension_;
};

class WorkbookHandler : public XmlHandler {
  public:
    explicit WorkbookHandler(QString partName) : partName_(std::move(partName)) {}
    QList<SheetEntry> sheets;

    void startElement(const char* name, const char** attributes) override {
        // Only the root element is checked, and it must be a workbook in the main namespace. Sheet
        // elements are then taken at any depth, in document order.
        if (depth_++ == 0) {
            refuseStrict(name, partName_);
            if (!isName(name, kMainNs, "workbook")) {
                throw PackageNotTaken(
                    QStringLiteral("The part %1 is not a workbook this engine knows.")
                        .arg(partName_));
            }
        }
        if (isName(name, kMainNs, "sheet")) {
            // The parser hands namespaced attribute names over as namespace, a space, then the
            // local name, so r:id is looked up under that built key.
            static const QByteArray idName = QByteArray(kRelNs) + " id";
            sheets.append({QString::fromUtf8(attribute(attributes, "name")),
                           QString::fromUtf8(attribute(attributes, idName.constData()))});
        }
    }
    void endElement(const char*) override { --depth_; }

  private:
    QString partName_;
    int depth_ = 0;
};

// Keeps one flag per si element. The flag starts true and turns false once any t text outside a
// phonetic run has at least one character. Elements are matched by local name only, and a t before
// the first si is ignored.
class SharedStringsHandler : public XmlHandler {
  public:
    std::vector<bool> empty;

    void startElement(const char* name, const char**) override {
        const char* local = localName(name);
        if (std::strcmp(local, "si") == 0) {
            empty.push_back(true);
        } else if (std::strcmp(local, "t") == 0 && !empty.empty()) {
            inText_ = true;
        }
        // Phonetic runs (rPh) carry readings, not the string's own text.
        if (std::strcmp(local, "rPh") == 0) {
            ++phonetic_;
        }
    }
    void endElement(const char* name) override {
        const char* local = localName(name);
        if (std::strcmp(local, "t") == 0) {
            inText_ = false;
        } else if (std::strcmp(local, "rPh") == 0) {
            --phonetic_;
        }
    }
    void characters(const char*, int length) override {
        // Any character counts, whitespace included, so a string of spaces is not empty.
        if (inText_ && phonetic_ == 0 && length > 0) {
            empty.back() = false;
        }
    }

  private:
    bool inText_ = false;
    int phonetic_ = 0;
};

class NotesHandler : public XmlHandler {
  public:
    QList<CellBlock> cells;
    void startElement(const char* name, const char** attributes) override {
        if (isName(name, kMainNs, "comment")) {
            CellBlock b;
            // Only the top-left cell of a comment's ref is kept, as a one-cell block; a comment
            // with a missing or unparsable ref is skipped.
            if (const char* ref = attribute(attributes, "ref"); ref && parseBlock(ref, b)) {
                cells.append({b.firstRow, b.firstColumn, b.firstRow, b.firstColumn});
            }
        }
    }
    void endElement(const char*) override {}
};

// Cell-anchored objects: from and to hold zero-based col/colOff/row/rowOff.
class DrawingHandler : public XmlHandler {
  public:
    // One block per anchor that had a from corner, in the order the anchors close.
    QList<CellBlock> cells;

    // Only elements whose names start with the drawing namespace take part; everything inside a
    // picture or shape is passed over here.
    void startElement(const char* name, const char**) override {
        if (std::strncmp(name, kDrawingNs, std::strlen(kDrawingNs)) != 0) {
            return;
        }
        const char* local = localName(name);
        if (!std::strcmp(local, "twoCellAnchor") || !std::strcmp(local, "oneCellAnchor")) {
            // Anchors are kept on a stack, so nested anchors close against their own entry.
            anchors_.push_back({!std::strcmp(local, "twoCellAnchor"), {}, {}, false, false});
        } else if (!anchors_.empty() &&
                   (!std::strcmp(local, "from") || !std::strcmp(local, "to"))) {
            corner_ = !std::strcmp(local, "from") ? 1 : 2;
        } else if (corner_ && (!std::strcmp(local, "col") || !std::strcmp(local, "row") ||
                               !std::strcmp(local, "colOff") || !std::strcmp(local, "rowOff"))) {
            // Maps the field name to its slot in from/to: col 0, colOff 1, row 2, rowOff 3.
            // local[3] is the fourth character, which is the terminator for "col" and "row".
            field_ = local[0] == 'c' ? (local[3] ? 1 : 0) : (local[3] ? 3 : 2);
            text_.clear();
            inField_ = true;
        }
    }
    void characters(const char* text, int length) override {
        // Collection stops once 32 bytes are held, which keeps a huge text node from growing the
        // buffer.
        if (inField_ && text_.size() < 32) {
            text_.append(text, length);
        }
    }
    void endElement(const char* name) override {
        if (std::strncmp(name, kDrawingNs, std::strlen(kDrawingNs)) != 0) {
            return;
        }
        const char* local = localName(name);
        // The next drawing-namespace end tag after a field opens closes that field.
        if (inField_) {
            inField_ = false;
            bool ok = false;
            const qlonglong v = text_.trimmed().toLongLong(&ok);
            auto& a = anchors_.back();
            auto& corner = corner_ == 1 ? a.from : a.to;
            // Text that is not an integer counts as 0.
            corner[field_] = ok ? v : 0;
            (corner_ == 1 ? a.hasFrom : a.hasTo) = true;
        } else if (!std::strcmp(local, "from") || !std::strcmp(local, "to")) {
            corner_ = 0;
        } else if (!std::strcmp(local, "twoCellAnchor") || !std::strcmp(local, "oneCellAnchor")) {
            const Anchor a = anchors_.back();
            anchors_.pop_back();
            // An anchor without a from corner places nothing and adds no block.
            if (!a.hasFrom) {
                return;
            }
            // Zero-based indexes become 1-based and are clamped into the grid: from col 2, row 4
            // gives c1 = 3, r1 = 5. A oneCellAnchor, or a twoCellAnchor without a to corner,
            // covers just that cell.
            const int r1 = int(std::clamp<qlonglong>(a.from[2], 0, kMaxRows - 1)) + 1;
            const int c1 = int(std::clamp<qlonglong>(a.from[0], 0, kMaxColumns - 1)) + 1;
            int r2 = r1;
            int c2 = c1;
            if (a.twoCell && a.hasTo) {
                // An object that ends exactly on a cell border does not reach into that cell.
                r2 = int(std::clamp<qlonglong>(a.to[2], 0, kMaxRows - 1)) + 1;
                c2 = int(std::clamp<qlonglong>(a.to[0], 0, kMaxColumns - 1)) + 1;
                // For example, to row 9 (the tenth row) with rowOff 0 ends on that row's top edge,
                // so r2 drops from 10 to 9. The max calls keep the block from ending before it
                // starts.
                if (a.to[3] == 0 && r2 > r1) --r2;
                if (a.to[1] == 0 && c2 > c1) --c2;
                r2 = std::max(r2, r1);
                c2 = std::max(c2, c1);
            }
            cells.append({r1, c1, r2, c2});
        }
    }

  private:
    struct Anchor {
        bool twoCell;
        qlonglong from[4];  // col, colOff, row, rowOff
        qlonglong to[4];
        bool hasFrom, hasTo;
    };
    std::vector<Anchor> anchors_;
    int corner_ = 0;
    int field_ = 0;
    bool inField_ = false;
    QByteArray text_;
};

class TableStylesHandler : public XmlHandler {
  public:
    QSet<QString> names;
    // Checks the three style attributes on every element, whatever its name, so both table-level
    // and column-level styles are caught; duplicate names collapse in the set.
    void startElement(const char*, const char** attributes) override {
        for (const char* name : {"headerRowCellStyle", "dataCellStyle", "totalsRowCellStyle"}) {
            if (const char* style = attribute(attributes, name)) {
                names.insert(QString::fromUtf8(style));
            }
        }
    }
    void endElement(const char*) override {}
};

class NumberFormatIdsHandler : public XmlHandler {
  public:
    std::set<std::uint32_t> ids;
    void startElement(const char*, const char** attributes) override {
        // Takes numFmtId from any element. A value that is not an unsigned decimal number is
        // ignored.
        if (const char* id = attribute(attributes, "numFmtId")) {
            bool ok = false;
            const uint value = QByteArray(id).toUInt(&ok);
            if (ok) ids.insert(value);
        }
    }
    void endElement(const char*) override {}
};

}  // namespace

// Percent-decodes the target, then takes it from the package root when it starts with "/", or from
// the source part's folder otherwise. It then drops empty and "." segments, and a ".." removes the
// previous segment, or nothing at the root. Example: "xl/worksheets/sheet1.xml" with
// "../drawings/drawing1.xml" gives "xl/drawings/drawing1.xml". The result never starts with "/".
QString resolvePartName(const QString& sourcePart, const QString& target) {
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    QString path;
    if (t.startsWith(QLatin1Char('/'))) {
        path = t.mid(1);
    } else {
        const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        path = (slash >= 0 ? sourcePart.left(slash + 1) : QString()) + t;
    }
    QStringList out;
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".")) {
            continue;
        }
        if (segment == QLatin1String("..")) {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out.append(segment);
    }
    return out.join(QLatin1Char('/'));
}

QList<Relationship> readRelationships(const ZipArchive& archive, const QString& sourcePart,
                                      std::uint64_t bound) {
    // The relationships part sits in a _rels folder beside its source: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels". With no slash, slash + 1 is 0, so "workbook.xml" gives
    // "_rels/workbook.xml.rels" and an empty source gives "_rels/.rels".
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString relsPart = sourcePart.left(slash + 1) + QStringLiteral("_rels/") +
                             sourcePart.mid(slash + 1) + QStringLiteral(".rels");
    const auto index = archive.find(relsPart);
    if (!index) {
        return {};
    }
    RelationshipsHandler handler(sourcePart, relsPart);
    parseEntry(archive, *index, bound, handler, false);
    return handler.result;
}

QString readContentType(const ZipArchive& archive, const QString& partName, std::uint64_t bound) {
    ContentTypesHandler handler(partName);
    parseEntry(archive, entryOf(archive, QStringLiteral("[Content_Types].xml")), bound, handler,
               false);
    // Empty when [Content_Types].xml has neither an Override nor a Default for the part.
    return handler.overrideType.isEmpty() ? handler.defaultType : handler.overrideType;
}

QList<SheetEntry> readWorkbookSheets(const ZipArchive& archive, const QString& partName,
                                     std::uint64_t bound) {
    WorkbookHandler handler(partName);
    parseEntry(archive, entryOf(archive, partName), bound, handler, false);
    return handler.sheets;
}

std::vector<bool> readEmptySharedStrings(const ZipArchive& archive, const QString& partName,
                                         std::uint64_t bound) {
    SharedStringsHandler handler;
    parseEntry(archive, entryOf(archive, partName), bound, handler, true);
    return handler.empty;
}

QList<CellBlock> readNoteCells(const ZipArchive& archive, const QString& partName,
                               std::uint64_t bound) {
    NotesHandler handler;
    parseEntry(archive, entryOf(archive, partName), bound, handler, false);
    return handler.cells;
}

QList<CellBlock> readDrawingCells(const ZipArchive& archive, const QString& partName,
                                  std::uint64_t bound) {
    DrawingHandler handler;
    parseEntry(archive, entryOf(archive, partName), bound, handler, true);
    return handler.cells;
}

QSet<QString> readTableCellStyles(const ZipArchive& archive, const QString& partName,
                                  std::uint64_t bound) {
    TableStylesHandler handler;
    parseEntry(archive, entryOf(archive, partName), bound, handler, false);
    return handler.names;
}

std::set<std::uint32_t> readNumberFormatIds(const ZipArchive& archive, const QString& partName,
                                            std::uint64_t bound) {
    NumberFormatIdsHandler handler;
    parseEntry(archive, entryOf(archive, partName), bound, handler, false);
    return handler.ids;
}

// Accepts optional "$" before the letters and before the digits, and uppercase letters only.
// Outputs are written only when there is no fault. Example "$B$12": B gives c = 2, then r = 12.
ReferenceFault readCellReference(const char* ref, int& column, int& row, const char** end) {
    const char* p = ref;
    if (*p == '$') ++p;
    qint64 c = 0;
    int letters = 0;
    for (; *p >= 'A' && *p <= 'Z'; ++p, ++letters) {
        // Growth stops once past the limit, so a long run of letters cannot overflow but still
        // ends above kMaxColumns. "XFD" is 24·676 + 6·26 + 4 = 16384, the last column; "XFE" is a
        // fault.
        if (c <= kMaxColumns) c = c * 26 + (*p - 'A' + 1);  // past the grid: stop growing
    }
    if (*p == '$') ++p;
    qint64 r = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (r <= kMaxRows) r = r * 10 + (*p - '0');
    }
    // Without end, trailing text makes the input no reference. With end, parsing stops at the
    // first other character and end points at it. Row 0, as in "A0", is no reference. A malformed
    // reference is reported before any limit fault, and a column fault before a row fault.
    if (letters == 0 || digits == 0 || r < 1 || (!end && *p)) {
        return ReferenceFault::NotAReference;
    }
    if (c > kMaxColumns) return ReferenceFault::PastLastColumn;
    if (r > kMaxRows) return ReferenceFault::PastLastRow;
    column = int(c);
    row = int(r);
    if (end) *end = p;
    return ReferenceFault::None;
}

bool parseCellReference(const char* ref, int& column, int& row, const char** end) {
    return readCellReference(ref, column, row, end) == ReferenceFault::None;
}

bool parseBlock(const char* ref, CellBlock& block) {
    const char* end = nullptr;
    // The first cell's number fills first and may fill last too; on failure the block may be
    // partly written.
    if (!parseCellReference(ref, block.firstColumn, block.firstRow, &end)) return false;
    if (*end == 0) {
        block.lastColumn = block.firstColumn;
        block.lastRow = block.firstRow;
        return true;
    }
    if (*end != ':') return false;
    // The second cell must run to the end of the string.
    if (!parseCellReference(end + 1, block.lastColumn, block.lastRow)) return false;
    // Corners are ordered per axis, so "C1:A3" becomes A1:C3.
    if (block.lastColumn < block.firstColumn) std::swap(block.lastColumn, block.firstColumn);
    if (block.lastRow < block.firstRow) std::swap(block.lastRow, block.firstRow);
    return true;
}

// Column letters are bijective base 26, built from the last letter backwards. Example: 28 gives d
// = 1 ('B'), then 1 gives d = 0 ('A'), so "AB". A column of 0 or less yields no letters.
QByteArray cellReference(int column, int row) {
    char letters[4];
    int n = 0;
    while (column > 0) {
        const int d = (column - 1) % 26;
        letters[n++] = char('A' + d);
        column = (column - 1) / 26;
    }
    QByteArray out;
    while (n > 0) out.append(letters[--n]);
    out.append(QByteArray::number(row));
    return out;
}

}  // namespace ooxml
