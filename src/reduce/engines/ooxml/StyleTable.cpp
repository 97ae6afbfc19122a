/*
 * Reads a workbook styles part held in memory and plans a smaller one that keeps only the cell
 * formats in use, merging identical ones, with the named styles, fonts, fills, borders and custom
 * number formats they reach. The constructor runs StylesParser once, which records for each of
 * seven top-level lists and each of its entries the byte where its start tag begins and ends,
 * where it ends and where the whitespace before it starts, and refuses markup it cannot follow by
 * throwing FormatsNotTaken. plan compares the used cellXfs entries through keys that
 * FormatKeysParser builds, derives old-to-new numbers by rank, and writes the new part by splicing
 * sorted byte edits into the original bytes.
 */
#include "reduce/engines/ooxml/StyleTable.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "reduce/engines/ooxml/OoxmlNames.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/XmlTag.h"

namespace ooxml {

using package::attribute;
using package::withAttribute;
using package::XmlHandler;
using package::XmlParser;

namespace {

// Number formats below this id are built in; the part may still restate them.
constexpr std::uint32_t kFirstCustomNumberFormat = 164;

// Accepts only a non-empty run of ASCII digits; a sign, space or other character gives nullopt,
// and so does a value past 4294967295, checked after each digit so the 64-bit sum cannot overflow.
// For example "007" gives 7 and "4294967296" gives nullopt.
std::optional<std::uint32_t> unsignedValue(const char* text) {
    if (!text || !*text) return std::nullopt;
    std::uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(*p - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return std::uint32_t(value);
}

// A cell-format number in the form cells, rows, columns and format entries write it.
bool isIndexText(const char* text) { return unsignedValue(text).has_value(); }

// Kind picks how normalised compares a value: as written, as a number, or as a flag.
enum class Kind { Number, Boolean, Text };
struct KnownAttribute {
    const char* name;
    Kind kind;
    const char* byDefault;  // nullptr: no default, an absent one stays apart
};

// The attributes of an xf (CT_Xf), with the defaults the schema gives them.
const KnownAttribute kXfAttributes[] = {
    {"numFmtId", Kind::Number, "0"},
    {"fontId", Kind::Number, "0"},
    {"fillId", Kind::Number, "0"},
    {"borderId", Kind::Number, "0"},
    {"xfId", Kind::Number, "0"},
    {"quotePrefix", Kind::Boolean, "0"},
    {"pivotButton", Kind::Boolean, "0"},
    {"applyNumberFormat", Kind::Boolean, nullptr},
    {"applyFont", Kind::Boolean, nullptr},
    {"applyFill", Kind::Boolean, nullptr},
    {"applyBorder", Kind::Boolean, nullptr},
    {"applyAlignment", Kind::Boolean, nullptr},
    {"applyProtection", Kind::Boolean, nullptr},
};
// CT_CellAlignment and CT_CellProtection.
const KnownAttribute kAlignmentAttributes[] = {
    {"horizontal", Kind::Text, "general"},   {"vertical", Kind::Text, "bottom"},
    {"textRotation", Kind::Number, "0"},     {"wrapText", Kind::Boolean, "0"},
    {"indent", Kind::Number, "0"},           {"relativeIndent", Kind::Number, "0"},
    {"justifyLastLine", Kind::Boolean, "0"}, {"shrinkToFit", Kind::Boolean, "0"},
    {"readingOrder", Kind::Number, "0"},
};
const KnownAttribute kProtectionAttributes[] = {
    {"locked", Kind::Boolean, "1"},
    {"hidden", Kind::Boolean, "0"},
};

// Maps spellings that mean the same to one text so that keys compare by meaning: a Number goes
// through unsignedValue, so "007" and "7" both give "7", and a Boolean accepts 1/true and 0/false.
// Text is kept as written.
std::string normalised(const char* value, Kind kind) {
    if (kind == Kind::Text) {
        return value;
    }
    if (kind == Kind::Number) {
        if (const auto n = unsignedValue(value)) return std::to_string(*n);
    } else if (kind == Kind::Boolean) {
        if (!std::strcmp(value, "1") || !std::strcmp(value, "true")) return "1";
        if (!std::strcmp(value, "0") || !std::strcmp(value, "false")) return "0";
    }
    return std::string("'") + value;  // not a value of its kind: equal only to the same text
}

// The attributes of an element with their defaults made explicit: the known ones in a fixed
// order, then every other one as written, sorted.
template <std::size_t N>
std::string attributesKey(const char** attributes, const KnownAttribute (&known)[N]) {
    // Each known attribute adds its normalised value, else its default, else "-", then a comma.
    // For <xf numFmtId="014" applyFont="1"/> this gives "14,0,0,0,0,0,0,-,1,-,-,-,-,"; unknown
    // attributes follow as name=value, each ended by the 0x1F separator.
    std::string key;
    for (const KnownAttribute& k : known) {
        const char* value = attribute(attributes, k.name);
        key += value ? normalised(value, k.kind) : k.byDefault ? k.byDefault : "-";
        key += ',';
    }
    std::vector<std::string> others;
    for (const char** a = attributes; *a; a += 2) {
        const bool isKnown =
            std::any_of(std::begin(known), std::end(known),
                        [&](const KnownAttribute& k) { return !std::strcmp(k.name, a[0]); });
        if (!isKnown) others.push_back(std::string(a[0]) + '=' + a[1]);
    }
    std::sort(others.begin(), others.end());
    for (const std::string& o : others) {
        key += o;
        key += '\x1f';
    }
    return key;
}

template <std::size_t N>
std::string defaultsKey(const KnownAttribute (&known)[N]) {
    // An empty attribute list makes every known attribute take its default; the result stands in
    // for an absent alignment or protection child, so it keys the same as one that states only
    // defaults.
    const char* none[] = {nullptr};
    return attributesKey(none, known);
}

}  // namespace

// Reads the styles part in one pass over the bytes held in memory.
class StylesParser : public XmlHandler {
  public:
    explicit StylesParser(StyleTable& table) : t_(table) {}

    // The whole part goes to the parser in one final feed; parser_ points at it only during the
    // run, for the handlers' byte positions.
    void run() {
        XmlParser parser(*this, t_.partName_, true);
        parser_ = &parser;
        parser.feed(t_.xml_.constData(), std::size_t(t_.xml_.size()), true);
        parser_ = nullptr;
    }

    void startElement(const char* name, const char** attributes) override {
        const std::int64_t at = position();
        const int length = XML_GetCurrentByteCount(parser_->raw());
        // After nothing but whitespace since the last markup, the element's removable range starts
        // where that markup ended, so dropping the entry drops the whitespace before it too.
        const std::int64_t from = onlySpace_ ? lastEnd_ : at;
        const int depth = ++depth_;
        lastStartEnd_ = at + length;
        lastEnd_ = lastStartEnd_;
        onlySpace_ = true;
        const char* local = mainLocal(name);
        // Anything but styleSheet as root is refused; the root's start tag is kept so formatKeys
        // can rebuild a document around entries.
        if (depth == 1) {
            if (!local || std::strcmp(local, "styleSheet") != 0) {
                notTaken(QStringLiteral("is not a styles part this engine knows"));
            }
            t_.root_.start = at;
            t_.root_.tagLength = length;
            return;
        }
        // Elements at depth 3 of a recognised list are its entries; their children only pass the
        // extension checks below.
        if (extensionDepth_ == 0 && depth == 3 && list_) {
            startEntry(local, at, length, from, attributes);
            return;
        }
        // An element mainLocal gives no name for, or an extLst, opens an extension region lasting
        // until its own end tag; at depth 2 the nameless kind refuses the part instead.
        if (extensionDepth_ == 0 && (!local || !std::strcmp(local, "extLst"))) {
            if (depth == 2 && !local) {
                notTaken(QStringLiteral("holds markup this engine does not know"));
            }
            extensionDepth_ = depth;
        }
        if (extensionDepth_ > 0) {
            checkExtension(attributes);
        }
        // A differential format states its number format in full; its id is kept all the same.
        if (local && !std::strcmp(local, "numFmt")) {
            // numFmt entries of the numFmts list returned above, so only those nested deeper, as
            // in differential formats or extensions, are recorded here.
            if (const auto id = unsignedValue(attribute(attributes, "numFmtId"))) {
                t_.dxfNumberFormats_.insert(*id);
            }
        }
        // startList passes over depth-2 elements that are not one of its seven lists.
        if (extensionDepth_ == 0 && depth == 2) {
            startList(local, at, length, from, attributes);
        }
    }

    void endElement(const char*) override {
        const int length = XML_GetCurrentByteCount(parser_->raw());
        // Expat gives an empty-element tag's end a byte count of 0, so its end is taken as the end
        // of its start tag.
        const std::int64_t end = length > 0 ? position() + length : lastStartEnd_;
        const int depth = depth_--;
        lastEnd_ = end;
        onlySpace_ = true;
        // Closing the element that opened the extension ends the region; entries and lists are
        // only closed outside one.
        if (depth == extensionDepth_) {
            extensionDepth_ = 0;
            return;
        }
        if (extensionDepth_ > 0) return;
        // entry_ is appended only when its end tag comes, so it holds its full extent; a list's
        // end is recorded and list_ cleared for the next one.
        if (depth == 3 && list_) {
            entry_.end = end;
            list_->entries.push_back(entry_);
        } else if (depth == 2 && list_) {
            list_->end = end;
            list_ = nullptr;
        }
    }

    void characters(const char* text, int length) override {
        // Any non-space character makes the next tag's range start at the tag itself, so that text
        // is kept.
        for (int i = 0; i < length && onlySpace_; ++i) {
            if (!package::isXmlSpace(text[i])) onlySpace_ = false;
        }
    }
    void otherMarkup() override {
        // Other markup counts as the last end, so only whitespace after it is dropped with a
        // following entry.
        lastEnd_ = position() + XML_GetCurrentByteCount(parser_->raw());
        onlySpace_ = true;
    }
    void cdataStart() override { onlySpace_ = false; }

  private:
    [[noreturn]] void notTaken(const QString& why) const {
        throw FormatsNotTaken(QStringLiteral("The styles part %1 %2.").arg(t_.partName_, why));
    }

    std::int64_t position() const { return std::int64_t(XML_GetCurrentByteIndex(parser_->raw())); }

    // An extension may say anything; one that names cell formats by number the engine cannot
    // follow, so it leaves them all as they are.
    void checkExtension(const char** attributes) const {
        // A number in s, style or xfId anywhere inside an extension refuses the whole part.
        for (const char* name : {"s", "style", "xfId"}) {
            if (isIndexText(attribute(attributes, name))) {
                notTaken(QStringLiteral("holds an extension that names cell formats by number"));
            }
        }
    }

    void startList(const char* local, std::int64_t at, int length, std::int64_t from,
                   const char** attributes) {
        struct Named {
            const char* name;
            StyleTable::List* list;
        };
        const Named lists[] = {{"numFmts", &t_.numFmts_},
                               {"fonts", &t_.fonts_},
                               {"fills", &t_.fills_},
                               {"borders", &t_.borders_},
                               {"cellStyleXfs", &t_.cellStyleXfs_},
                               {"cellXfs", &t_.cellXfs_},
                               {"cellStyles", &t_.cellStyles_}};
        for (const Named& n : lists) {
            if (std::strcmp(local, n.name) != 0) continue;
            // A second list of the same name is refused, since each list is recorded only once.
            if (n.list->present) {
                notTaken(QStringLiteral("holds two tables %1").arg(QLatin1String(local)));
            }
            list_ = n.list;
            list_->present = true;
            list_->from = from;
            list_->start = at;
            list_->tagLength = length;
            // Only a count attribute that is written gets rewritten by plan.
            list_->countAttribute = attribute(attributes, "count") != nullptr;
            listLocal_ = local;
            return;
        }
    }

    // An absent attribute reads as 0; a present value that is not a plain number refuses the part.
    std::uint32_t number(const char** attributes, const char* name) const {
        const char* text = attribute(attributes, name);
        if (!text) return 0;
        const auto value = unsignedValue(text);
        if (!value) {
            notTaken(QStringLiteral("gives %1 a value that is not a number: \"%2\"")
                         .arg(QLatin1String(name), QString::fromUtf8(text)));
        }
        return *value;
    }

    void startEntry(const char* local, std::int64_t at, int length, std::int64_t from,
                    const char** attributes) {
        // cellXfs and cellStyleXfs both fall to the last case and expect xf.
        const char* expected = list_ == &t_.numFmts_      ? "numFmt"
                               : list_ == &t_.fonts_      ? "font"
                               : list_ == &t_.fills_      ? "fill"
                               : list_ == &t_.borders_    ? "border"
                               : list_ == &t_.cellStyles_ ? "cellStyle"
                                                          : "xf";
        if (!local || std::strcmp(local, expected) != 0) {
            notTaken(QStringLiteral("holds an entry of %1 this engine does not know")
                         .arg(QLatin1String(listLocal_)));
        }
        entry_ = StyleTable::Entry();
        entry_.from = from;
        entry_.start = at;
        entry_.tagLength = length;
        // Provisional end at the start tag's end; endElement replaces it with the real one.
        entry_.end = at + length;
        if (list_ == &t_.numFmts_) {
            // An absent id would read as 0, a built-in number, so a numFmt entry must state it.
            if (!attribute(attributes, "numFmtId")) {
                notTaken(QStringLiteral("holds a number format without an id"));
            }
            entry_.numFmtId = number(attributes, "numFmtId");
        } else if (list_ == &t_.cellXfs_ || list_ == &t_.cellStyleXfs_) {
            entry_.numFmtId = number(attributes, "numFmtId");
            entry_.fontId = number(attributes, "fontId");
            entry_.fillId = number(attributes, "fillId");
            entry_.borderId = number(attributes, "borderId");
            // Only cellXfs entries record xfId, the index of their cell style xf; cellStyleXfs
            // entries leave it 0.
            if (list_ == &t_.cellXfs_) {
                entry_.xfId = number(attributes, "xfId");
            }
        } else if (list_ == &t_.cellStyles_) {
            entry_.xfId = number(attributes, "xfId");
            entry_.builtin = attribute(attributes, "builtinId") != nullptr;
            // Names are pushed in the same order as the entries, so styleNames_[s] goes with
            // cellStyles_.entries[s].
            t_.styleNames_.push_back(QString::fromUtf8(attribute(attributes, "name")));
        }
    }

    StyleTable& t_;
    XmlParser* parser_ = nullptr;
    int depth_ = 0;
    int extensionDepth_ = 0;
    std::int64_t lastEnd_ = 0;
    std::int64_t lastStartEnd_ = 0;
    bool onlySpace_ = false;
    StyleTable::List* list_ = nullptr;
    const char* listLocal_ = "";
    StyleTable::Entry entry_;
};

namespace {

// Reads cellXfs entries, held in a document of their own, into their keys: the attributes of
// the xf, its alignment and protection with every default made explicit, then any other child
// (an extension) as written.
class FormatKeysParser : public XmlHandler {
  public:
    // The document is held by reference and must outlive the parser.
    FormatKeysParser(const QByteArray& document, const QString& partName)
        : document_(document), partName_(partName) {}

    std::vector<std::string> keys;

    void run() {
        XmlParser parser(*this, partName_, false);
        parser_ = &parser;
        parser.feed(document_.constData(), std::size_t(document_.size()), true);
        parser_ = nullptr;
    }

    void startElement(const char* name, const char** attributes) override {
        const std::int64_t at = XML_GetCurrentByteIndex(parser_->raw());
        lastStartEnd_ = at + XML_GetCurrentByteCount(parser_->raw());
        const int depth = ++depth_;
        // Depth 3 is each xf, below the root and the cellXfs tag that formatKeys puts around them;
        // the child keys are reset here.
        if (depth == 3) {
            key_ = attributesKey(attributes, kXfAttributes);
            alignment_.clear();
            protection_.clear();
            others_.clear();
        } else if (depth == 4) {
            const char* local = mainLocal(name);
            // Only the first alignment and the first protection child are keyed by meaning; a
            // repeated one, or any other child, is taken raw, from its start to its end, into
            // others_.
            if (local && !std::strcmp(local, "alignment") && alignment_.empty()) {
                alignment_ = attributesKey(attributes, kAlignmentAttributes);
            } else if (local && !std::strcmp(local, "protection") && protection_.empty()) {
                protection_ = attributesKey(attributes, kProtectionAttributes);
            } else {
                otherStart_ = at;
            }
        }
    }

    void endElement(const char*) override {
        const int length = XML_GetCurrentByteCount(parser_->raw());
        const std::int64_t end =
            length > 0 ? XML_GetCurrentByteIndex(parser_->raw()) + length : lastStartEnd_;
        const int depth = depth_--;
        if (depth == 4 && otherStart_ >= 0) {
            others_.append(document_.constData() + otherStart_, std::size_t(end - otherStart_));
            otherStart_ = -1;
        } else if (depth == 3) {
            static const std::string alignmentDefaults = defaultsKey(kAlignmentAttributes);
            static const std::string protectionDefaults = defaultsKey(kProtectionAttributes);
            // So <xf fontId="0"/> and <xf><alignment wrapText="false"/></xf> get the same key,
            // while any extension child keeps two otherwise equal formats apart.
            keys.push_back(key_ + "A:" + (alignment_.empty() ? alignmentDefaults : alignment_) +
                           "P:" + (protection_.empty() ? protectionDefaults : protection_) +
                           "X:" + others_);
        }
    }

  private:
    const QByteArray& document_;
    QString partName_;
    XmlParser* parser_ = nullptr;
    int depth_ = 0;
    std::int64_t lastStartEnd_ = 0;
    std::int64_t otherStart_ = -1;
    std::string key_;
    std::string alignment_;
    std::string protection_;
    std::string others_;
};

// The qualified name a start tag gives, to close it.
QByteArray tagName(const QByteArray& tag) {
    int n = 1;
    while (n < tag.size() && !package::isXmlSpace(tag[n]) && tag[n] != '>' && tag[n] != '/') ++n;
    return tag.mid(1, n - 1);
}

}  // namespace

StyleTable::StyleTable(QByteArray xml, const QString& partName)
    : xml_(std::move(xml)), partName_(partName) {
    // Every parse failure leaves as FormatsNotTaken, those already of that type unchanged and
    // others carrying their description.
    try {
        StylesParser(*this).run();
    } catch (const FormatsNotTaken&) {
        throw;
    } catch (const std::exception& e) {
        throw FormatsNotTaken(describe(e));
    }
}

StyleTable::~StyleTable() = default;

// The entries are read again in a document of their own: the part's root and cellXfs tags,
// which declare the namespaces, around the entries wanted.
std::vector<std::string> StyleTable::formatKeys(const std::vector<std::size_t>& entries) const {
    const QByteArray rootTag = xml_.mid(root_.start, root_.tagLength);
    const QByteArray listTag = xml_.mid(cellXfs_.start, cellXfs_.tagLength);
    QByteArray document = rootTag + listTag;
    // Entries are copied from start to end, without the whitespace before them, and their keys
    // come back in the order asked for.
    for (std::size_t i : entries) {
        const Entry& e = cellXfs_.entries[i];
        document.append(xml_.constData() + e.start, e.end - e.start);
    }
    document += "</" + tagName(listTag) + "></" + tagName(rootTag) + ">";
    FormatKeysParser parser(document, partName_);
    try {
        parser.run();
    } catch (const std::exception& e) {
        throw FormatsNotTaken(describe(e));
    }
    // Each xf end pushes one key, so a count that differs would pair keys with the wrong entries;
    // it is refused instead.
    if (parser.keys.size() != entries.size()) {
        throw FormatsNotTaken(
            QStringLiteral("The cell formats of the styles part %1 could not be compared.")
                .arg(partName_));
    }
    return std::move(parser.keys);
}

FormatCounts StyleTable::counts() const {
    return {int(cellXfs_.entries.size()), int(cellStyles_.entries.size())};
}

namespace {

// The new number of each entry that stays, -1 for those that go.
std::vector<std::int32_t> ranks(const std::vector<bool>& kept) {
    std::vector<std::int32_t> out(kept.size(), -1);
    std::int32_t next = 0;
    // For kept {true,false,true,true} the result is {0,-1,1,2}.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i]) out[i] = next++;
    }
    return out;
}

// Replaces the input bytes from from up to to with with; an empty with deletes them.
struct Edit {
    std::int64_t from;
    std::int64_t to;
    QByteArray with;
};

}  // namespace

// Each table gets a kept flag per entry, then ranks turns the flags into new numbers; a reference
// that points past its table refuses the part through fail.
StyleTable::Plan StyleTable::plan(const FormatUses& uses) const {
    auto fail = [&](const QString& why) {
        throw FormatsNotTaken(QStringLiteral("The styles part %1 %2.").arg(partName_, why));
    };
    Plan p;
    const std::vector<Entry>& xfs = cellXfs_.entries;
    const std::size_t n = xfs.size();

    // Cell formats: the used ones stay, each merged into the first one identical to it.
    p.cellFormatMap.assign(n, -1);
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < n; ++i) {
        // Entry 0 always counts as used; an index past the end of uses.cellFormats counts as
        // unused.
        if (i == 0 || (i < uses.cellFormats.size() && uses.cellFormats[i])) used.push_back(i);
    }
    const std::vector<std::string> keys = formatKeys(used);
    std::vector<std::size_t> kept;  // the entries that stay, by their old number
    // The string_view keys point into keys, which lives until plan returns.
    std::unordered_map<std::string_view, std::int32_t> byKey;
    for (std::size_t k = 0; k < used.size(); ++k) {
        const std::size_t i = used[k];
        // The first entry with a key takes the next new number and later ones share it: for used
        // {0,2,5} with keys A,B,A, 0 maps to 0, 2 to 1 and 5 to 0, and kept is {0,2}.
        const auto [at, fresh] = byKey.emplace(keys[k], std::int32_t(kept.size()));
        if (fresh) kept.push_back(i);
        p.cellFormatMap[i] = at->second;
        // renumbersCells tells whether any used format's number moves, as 2 and 5 do in that
        // example.
        if (at->second != std::int32_t(i)) p.renumbersCells = true;
    }
    std::vector<bool> xfKept(n, false);
    for (std::size_t i : kept) xfKept[i] = true;

    // Named styles: the built-in ones stay, and the custom ones a format or another part uses.
    const std::size_t styleXfCount = cellStyleXfs_.entries.size();
    std::vector<bool> styleXfUsed(styleXfCount, false);
    for (std::size_t i : kept) {
        const std::uint32_t xfId = xfs[i].xfId;
        // An xfId past cellStyleXfs is refused unless it is 0 and the part has no cellStyleXfs
        // list at all.
        if (xfId < styleXfCount) {
            styleXfUsed[xfId] = true;
        } else if (xfId != 0 || cellStyleXfs_.present) {
            fail(QStringLiteral("gives the cell format %1 a named style it does not have").arg(i));
        }
    }
    std::vector<bool> styleKept(cellStyles_.entries.size(), false);
    std::vector<bool> styleXfKept = styleXfUsed;
    // Style xf 0 stays whenever the list has entries, so its number stays 0.
    if (styleXfCount > 0) styleXfKept[0] = true;
    for (std::size_t s = 0; s < cellStyles_.entries.size(); ++s) {
        const Entry& style = cellStyles_.entries[s];
        if (style.xfId >= styleXfCount) {
            fail(QStringLiteral("gives the named style \"%1\" a format it does not have")
                     .arg(styleNames_[s]));
        }
        // A style stays if built in, if keepNamedStyles asks for all, if a kept cell format uses
        // its style xf, or if its name is in uses.styleNames; keeping it keeps its style xf.
        styleKept[s] = style.builtin || uses.keepNamedStyles || styleXfUsed[style.xfId] ||
                       uses.styleNames.contains(styleNames_[s]);
        if (styleKept[s]) styleXfKept[style.xfId] = true;
    }

    // Fonts, fills, borders and custom number formats that a format that stays names.
    std::vector<bool> fontKept(fonts_.entries.size(), false);
    std::vector<bool> fillKept(fills_.entries.size(), false);
    std::vector<bool> borderKept(borders_.entries.size(), false);
    // The first font, first two fills and first border stay whatever names them, as far as the
    // lists hold them.
    for (std::size_t i = 0; i < fontKept.size() && i < 1; ++i) fontKept[i] = true;
    for (std::size_t i = 0; i < fillKept.size() && i < 2; ++i) fillKept[i] = true;
    for (std::size_t i = 0; i < borderKept.size() && i < 1; ++i) borderKept[i] = true;
    // Number format ids kept: those uses names, those differential formats restate, and those any
    // kept cell or style xf names.
    std::set<std::uint32_t> numberFormats = uses.numberFormats;
    numberFormats.insert(dxfNumberFormats_.begin(), dxfNumberFormats_.end());
    // An out-of-range id is refused unless it is 0, which an absent attribute also reads as.
    auto mark = [&](std::vector<bool>& list, std::uint32_t id, const char* what) {
        if (id < list.size()) {
            list[id] = true;
        } else if (id != 0) {
            fail(QStringLiteral("names %1 %2, which it does not have")
                     .arg(QLatin1String(what))
                     .arg(id));
        }
    };
    auto markAll = [&](const Entry& xf) {
        mark(fontKept, xf.fontId, "the font");
        mark(fillKept, xf.fillId, "the fill");
        mark(borderKept, xf.borderId, "the border");
        numberFormats.insert(xf.numFmtId);
    };
    for (std::size_t i : kept) markAll(xfs[i]);
    for (std::size_t j = 0; j < styleXfCount; ++j) {
        if (styleXfKept[j]) markAll(cellStyleXfs_.entries[j]);
    }
    std::vector<bool> numFmtKept(numFmts_.entries.size(), false);
    for (std::size_t k = 0; k < numFmtKept.size(); ++k) {
        const std::uint32_t id = numFmts_.entries[k].numFmtId;
        // Built-in ids below 164 always stay when the part restates them; a custom one stays only
        // when numberFormats holds it.
        numFmtKept[k] = id < kFirstCustomNumberFormat || numberFormats.count(id) > 0;
    }

    // Number formats get no map: they are named by their id attribute, not by position, so their
    // references never change.
    const std::vector<std::int32_t> styleXfMap = ranks(styleXfKept);
    const std::vector<std::int32_t> fontMap = ranks(fontKept);
    const std::vector<std::int32_t> fillMap = ranks(fillKept);
    const std::vector<std::int32_t> borderMap = ranks(borderKept);
    auto allKept = [](const std::vector<bool>& v) {
        return std::all_of(v.begin(), v.end(), [](bool b) { return b; });
    };
    p.after = {int(kept.size()), int(std::count(styleKept.begin(), styleKept.end(), true))};
    p.changes = kept.size() != n || !allKept(styleKept) || !allKept(styleXfKept) ||
                !allKept(fontKept) || !allKept(fillKept) || !allKept(borderKept) ||
                !allKept(numFmtKept);
    // When nothing goes, the plan returns with after set and no new part built.
    if (!p.changes) {
        return p;
    }

    // The new part: the entries that go are left out with the white space before them, the
    // references of those that stay renumbered, the counts set; every other byte as it was.
    std::vector<Edit> edits;
    auto tagOf = [&](const Piece& piece) { return xml_.mid(piece.start, piece.tagLength); };
    // Rewrites the attribute only when the entry stays under a new number; an absent attribute
    // reads as 0, and entry 0 of each of these lists that has entries stays as 0, so an absent one
    // is never added.
    auto renumber = [](QByteArray& tag, const char* name, std::uint32_t old,
                       const std::vector<std::int32_t>& map, bool& changed) {
        if (old < map.size() && map[old] >= 0 && std::uint32_t(map[old]) != old) {
            tag = withAttribute(tag, name, QByteArray::number(map[old]));
            changed = true;
        }
    };
    // The count attribute is rewritten only when entries go and it was written; an entry that goes
    // is cut from its from, taking the whitespace before it, to its end; one that stays is
    // retagged when retag gives a new tag.
    auto editList = [&](const List& list, const std::vector<bool>& keep,
                        const std::function<std::optional<QByteArray>(const Entry&)>& retag) {
        const auto count = std::count(keep.begin(), keep.end(), true);
        if (std::size_t(count) != keep.size() && list.countAttribute) {
            edits.push_back({list.start, list.start + list.tagLength,
                             withAttribute(tagOf(list), "count", QByteArray::number(count))});
        }
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const Entry& e = list.entries[i];
            if (!keep[i]) {
                edits.push_back({e.from, e.end, {}});
            } else if (retag) {
                if (auto tag = retag(e)) edits.push_back({e.start, e.start + e.tagLength, *tag});
            }
        }
    };
    // numFmtId is never rewritten, since ids stay; xfId is rewritten only for cellXfs, whose xfId
    // indexes cellStyleXfs.
    auto retagXf = [&](const Entry& e, bool withStyle) -> std::optional<QByteArray> {
        QByteArray tag = tagOf(e);
        bool changed = false;
        renumber(tag, "fontId", e.fontId, fontMap, changed);
        renumber(tag, "fillId", e.fillId, fillMap, changed);
        renumber(tag, "borderId", e.borderId, borderMap, changed);
        if (withStyle) renumber(tag, "xfId", e.xfId, styleXfMap, changed);
        return changed ? std::optional<QByteArray>(tag) : std::nullopt;
    };
    auto noneKept = [](const std::vector<bool>& v) {
        return std::none_of(v.begin(), v.end(), [](bool b) { return b; });
    };
    // A list left empty goes as a whole: the schema wants at least one entry in it.
    if (!numFmtKept.empty() && noneKept(numFmtKept)) {
        edits.push_back({numFmts_.from, numFmts_.end, {}});
    } else {
        editList(numFmts_, numFmtKept, {});
    }
    editList(fonts_, fontKept, {});
    editList(fills_, fillKept, {});
    editList(borders_, borderKept, {});
    editList(cellStyleXfs_, styleXfKept, [&](const Entry& e) { return retagXf(e, false); });
    editList(cellXfs_, xfKept, [&](const Entry& e) { return retagXf(e, true); });
    if (!styleKept.empty() && noneKept(styleKept)) {
        edits.push_back({cellStyles_.from, cellStyles_.end, {}});
    } else {
        editList(cellStyles_, styleKept, [&](const Entry& e) -> std::optional<QByteArray> {
            QByteArray tag = tagOf(e);
            bool changed = false;
            renumber(tag, "xfId", e.xfId, styleXfMap, changed);
            return changed ? std::optional<QByteArray>(tag) : std::nullopt;
        });
    }

    // Sorting by start lets the copy below run once from front to back.
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.from < b.from; });
    QByteArray out;
    out.reserve(xml_.size());
    std::int64_t copied = 0;
    for (const Edit& e : edits) {
        if (e.from < copied) {
            fail(QStringLiteral("could not be rewritten"));  // pieces overlap: never expected
        }
        // Bytes between edits are copied unchanged, then the replacement, and copying resumes at
        // the edit's end.
        out.append(xml_.constData() + copied, e.from - copied);
        out.append(e.with);
        copied = e.to;
    }
    // The rest after the last edit.
    out.append(xml_.constData() + copied, xml_.size() - copied);
    p.xml = std::move(out);
    return p;
}

}  // namespace ooxml
