/*
 * Reads a transitional Office Open XML workbook package once and writes a cut copy of it,
 * optionally with its cell formats pruned and renumbered. The constructor checks the content types
 * and root relationships and finds the workbook part. It then scans each worksheet together with
 * its notes, drawings, tables and pivot tables, and, unless formats are kept, records what else
 * refers to the styles part. Of all the reasons the formats must stay, only the first one found is
 * kept. save and measureSave both run write, which plans the formats, builds lazily run sources
 * for the replaced entries, and then copies or measures the package.
 */
#include "reduce/engines/ooxml/OoxmlPackage.h"

#include <algorithm>
#include <list>
#include <map>

#include "reduce/compound/CompoundFile.h"
#include "reduce/engines/ooxml/SplicedSheetSource.h"
#include "reduce/engines/ooxml/StyleTable.h"
#include "reduce/package/PackageCopy.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/ZipArchive.h"

namespace ooxml {

using package::PackageDamaged;
using package::PackageNotTaken;
using package::ZipArchive;

namespace {

// The deflate level for every entry written anew (spliced sheets and the rewritten styles part),
// which is also handed to the package copy.
constexpr zip_uint32_t kSheetDeflateLevel = 6;

const QString kRelationshipBase =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kStrictRelationshipBase = QStringLiteral("http://purl.oclc.org/ooxml/");

// An exact, case-sensitive match of the whole type, so "worksheet" never matches a chartsheet
// relationship.
bool isType(const Relationship& r, const char* kind) {
    return r.type == kRelationshipBase + QLatin1String(kind);
}

const QString kVbaProjectType =
    QStringLiteral("http://schemas.microsoft.com/office/2006/relationships/vbaProject");

// The workbook content types this engine takes: workbook, template, and their macro-enabled
// forms. A binary workbook under one of these names is the office's.
bool isTakenWorkbookType(const QString& type) {
    static const QStringList types = {
        QStringLiteral(
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
        QStringLiteral(
            "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"),
        QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml"),
        QStringLiteral("application/vnd.ms-excel.template.macroEnabled.main+xml"),
    };
    return types.contains(type, Qt::CaseInsensitive);
}

}  // namespace

// Example: cut.lastRow 1000, lastUsedRow 40 and mergeLastRow 60 keep rows down to 60, while a cut
// at row 50 keeps 50. The kept block is at least 1 by 1 even when nothing used lies inside the
// cut.
SheetCut OoxmlSheet::writtenCut() const {
    SheetCut written = cut;
    written.definedFirstColumn = facts.definedFirstColumn;
    // A sheet without a filled cell is not cut, and a protected one is left as it is.
    if (facts.lastFilledRow == 0 || facts.protectedSheet) {
        return written;
    }
    // What stays: the used cells and merged blocks inside the cut.
    const int row = std::min(cut.lastRow, std::max(facts.lastUsedRow, facts.mergeLastRow));
    const int column =
        std::min(cut.lastColumn, std::max(facts.lastUsedColumnThrough(row), facts.mergeLastColumn));
    written.keptLastRow = std::max(row, 1);
    written.keptLastColumn = std::max(column, 1);
    return written;
}

bool OoxmlSheet::needsRewrite() const {
    const SheetCut w = writtenCut();
    // Takes the second value of the last used-column step as the widest used column; no steps
    // gives 0.
    const int lastColumn = facts.usedColumnSteps.empty() ? 0 : facts.usedColumnSteps.back().second;
    // Also true when only the dimension claims too much. For a filled, unprotected sheet with
    // lastUsedRow 40 and no merges, a dimension reaching row 100 exceeds keptLastRow 40 and forces
    // a rewrite.
    return facts.lastUsedRow > w.lastRow || lastColumn > w.lastColumn ||
           facts.lastSpanColumn > w.lastColumn ||
           facts.dimensionLastRow > std::min(w.lastRow, w.keptLastRow) ||
           facts.dimensionLastColumn > std::min(w.lastColumn, w.keptLastColumn) ||
           facts.mergeLastRow > w.lastRow || facts.mergeLastColumn > w.lastColumn ||
           facts.definedLastColumn > w.lastColumn;
}

// What a save does with the formats: the plan, when they are taken, and what to report.
struct OoxmlPackage::FormatWork {
    // Empty when the formats stay as they are; the report then carries the reason.
    std::optional<StyleTable::Plan> plan;
    FormatReport report;
};

namespace {

// Only an encrypted compound file turns the refusal into AutomationError, which no other engine
// should take; any other PackageNotTaken is rethrown unchanged.
std::unique_ptr<ZipArchive> openArchive(const QString& path) {
    try {
        return std::make_unique<ZipArchive>(path);
    } catch (const PackageNotTaken&) {
        // Office keeps a workbook saved with a password to open it inside a compound file; no
        // engine can read it without that password.
        if (compound::isEncryptedPackage(path)) {
            throw AutomationError(QStringLiteral("%1 is encrypted: open it with its password and "
                                                 "save it without one first.")
                                      .arg(path));
        }
        throw;
    }
}

}  // namespace

OoxmlPackage::OoxmlPackage(const QString& path, std::uint64_t partBound, bool keepFormats)
    : archive_(openArchive(path)), bound_(partBound), keepFormats_(keepFormats) {
    const ZipArchive& zip = *archive_;
    if (!zip.find(QStringLiteral("[Content_Types].xml"))) {
        throw PackageNotTaken(
            QStringLiteral("The package has no content types: it is not an "
                           "Office Open XML workbook."));
    }
    QString workbookPart;
    // The package root's relationships: any type under the strict namespace refuses the package at
    // once. When there are several internal officeDocument relationships, the last one names the
    // workbook.
    for (const Relationship& r : readRelationships(zip, QString(), bound_)) {
        if (r.type.startsWith(kStrictRelationshipBase)) {
            throw PackageNotTaken(
                QStringLiteral("The package uses the strict Open XML "
                               "namespaces."));
        }
        if (isType(r, "officeDocument") && !r.external) {
            workbookPart = r.target;
        }
    }
    if (workbookPart.isEmpty()) {
        throw PackageNotTaken(QStringLiteral("The package names no transitional workbook."));
    }
    const QString type = readContentType(zip, workbookPart, bound_);
    if (!isTakenWorkbookType(type)) {
        throw PackageNotTaken(QStringLiteral("The package's workbook is of the type \"%1\", "
                                             "which this engine does not take.")
                                  .arg(type));
    }

    const QList<Relationship> workbookRelations = readRelationships(zip, workbookPart, bound_);
    // Stays empty when there is no shared strings part; when there are several, the last one read
    // wins.
    std::vector<bool> emptyStrings;
    for (const Relationship& r : workbookRelations) {
        if (isType(r, "sharedStrings") && !r.external) {
            emptyStrings = readEmptySharedStrings(zip, r.target, bound_);
        }
    }
    for (const SheetEntry& entry : readWorkbookSheets(zip, workbookPart, bound_)) {
        const Relationship* relation = nullptr;
        for (const Relationship& r : workbookRelations) {
            if (r.id == entry.relationshipId) relation = &r;
        }
        if (!relation) {
            throw PackageDamaged(QStringLiteral("The workbook package is damaged: the sheet "
                                                "\"%1\" has no part.")
                                     .arg(entry.name));
        }
        // Chart sheets are skipped silently; other sheets that are not worksheets, such as dialog
        // or macro sheets, are skipped too but stop the format rewrite.
        if (!isType(*relation, "worksheet")) {
            // Chart, dialog and macro sheets stay as they are; a sheet with cells of its own
            // names formats that this engine does not renumber.
            if (!isType(*relation, "chartsheet")) {
                leaveFormats(QStringLiteral("The workbook holds the sheet \"%1\", whose cells "
                                            "this engine does not read.")
                                 .arg(entry.name));
            }
            continue;
        }
        const auto index = zip.find(relation->target);
        if (!index) {
            throw PackageDamaged(QStringLiteral("The workbook package is damaged: the part %1 "
                                                "of the sheet \"%2\" is missing.")
                                     .arg(relation->target, entry.name));
        }
        OoxmlSheet sheet;
        sheet.name = entry.name;
        sheet.partName = relation->target;
        sheet.entry = *index;
        // Format uses are gathered only when the formats may be rewritten.
        sheet.facts = scanSheet(zip, *index, bound_, emptyStrings, !keepFormats_);
        // Runs before the sheet is appended, since it widens the sheet's facts with the cells of
        // notes and drawings.
        readSheetRelations(sheet);
        sheets_.append(std::move(sheet));
    }
    // Runs after every sheet, so a reason found in a sheet's tables or pivot tables, being
    // recorded first, is the one reported.
    if (!keepFormats_) {
        readFormatReferences(workbookPart, workbookRelations);
    }
}

OoxmlPackage::~OoxmlPackage() = default;

void OoxmlPackage::leaveFormats(const QString& why) {
    // Keeps only the first reason; later calls change nothing.
    if (formatsLeft_.isEmpty()) {
        formatsLeft_ = why;
    }
}

// Notes and cell-anchored drawing objects count as filled at the cells they cover. Tables name
// cell styles, pivot tables number formats.
void OoxmlPackage::readSheetRelations(OoxmlSheet& sheet) {
    for (const Relationship& r : readRelationships(*archive_, sheet.partName, bound_)) {
        if (r.external) continue;
        QList<CellBlock> cells;
        if (isType(r, "comments")) {
            cells = readNoteCells(*archive_, r.target, bound_);
        } else if (isType(r, "drawing")) {
            cells = readDrawingCells(*archive_, r.target, bound_);
        } else if (!keepFormats_ && (isType(r, "table") || isType(r, "pivotTable"))) {
            try {
                if (isType(r, "table")) {
                    tableCellStyles_ += readTableCellStyles(*archive_, r.target, bound_);
                } else {
                    const auto ids = readNumberFormatIds(*archive_, r.target, bound_);
                    numberFormatIds_.insert(ids.begin(), ids.end());
                }
            } catch (const std::exception& e) {
                leaveFormats(describe(e));
            }
        }
        for (const CellBlock& b : cells) {
            sheet.facts.fill(b);
        }
    }
}

// The styles part, the macros, pivot caches, and every relationship of the package: one that
// leads to the styles part from anywhere but the workbook is a use this engine does not know.
void OoxmlPackage::readFormatReferences(const QString& workbookPart,
                                        const QList<Relationship>& workbookRelations) {
    const ZipArchive& zip = *archive_;
    try {
        int stylesParts = 0;
        for (const Relationship& r : workbookRelations) {
            if (r.external) continue;
            if (isType(r, "styles")) {
                ++stylesParts;
                stylesPart_ = r.target;
            } else if (r.type == kVbaProjectType) {
                macros_ = true;
            } else if (isType(r, "revisionHeaders")) {
                // A shared workbook's revisions record cells with their format numbers.
                leaveFormats(
                    QStringLiteral("The workbook keeps a revision history, whose "
                                   "records name cell formats by number."));
            } else if (isType(r, "pivotCacheDefinition")) {
                const auto ids = readNumberFormatIds(zip, r.target, bound_);
                numberFormatIds_.insert(ids.begin(), ids.end());
            }
        }
        if (stylesParts > 1) {
            leaveFormats(QStringLiteral("The workbook names more than one styles part."));
            return;
        }
        // The assignment inside the condition sets stylesEntry_, which stays empty when the named
        // part is not in the zip.
        if (stylesParts == 0 || !(stylesEntry_ = zip.find(stylesPart_))) {
            leaveFormats(QStringLiteral("The workbook has no styles part."));
            return;
        }
        const QString relsFolder = QStringLiteral("_rels/");
        // Visits each relationships entry that lies directly in a _rels folder. For
        // xl/worksheets/_rels/sheet1.xml.rels the source is xl/worksheets/sheet1.xml; for
        // _rels/.rels it is the empty name of the package root, shown as /.
        for (std::uint64_t i = 0; i < zip.entryCount(); ++i) {
            const QString name = QString::fromUtf8(zip.rawName(i));
            const qsizetype folder = name.lastIndexOf(relsFolder);
            // Names with a further slash after _rels/, such as _rels/a/b.rels, are skipped.
            if (folder < 0 || !name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive) ||
                name.indexOf(u'/', folder + relsFolder.size()) >= 0) {
                continue;
            }
            const QString source =
                name.left(folder) + name.mid(folder + relsFolder.size()).chopped(5);
            for (const Relationship& r : readRelationships(zip, source, bound_)) {
                // The one use allowed is the workbook's own styles relationship.
                const bool fromWorkbook =
                    source.compare(workbookPart, Qt::CaseInsensitive) == 0 && isType(r, "styles");
                // Any other internal styles relationship, or any relationship whose target names
                // the styles part in any letter case, ends the scan and keeps the formats.
                if (!r.external && !fromWorkbook &&
                    (isType(r, "styles") ||
                     r.target.compare(stylesPart_, Qt::CaseInsensitive) == 0)) {
                    leaveFormats(QStringLiteral("The part %1 refers to the styles part in a way "
                                                "this engine does not know.")
                                     .arg(source.isEmpty() ? QStringLiteral("/") : source));
                    return;
                }
            }
        }
    } catch (const std::exception& e) {
        leaveFormats(describe(e));
    }
}

// Works out the formats plan without changing anything. Every way the formats must stay ends in
// FormatsNotTaken, which is caught at the end, so a save goes on with the styles part untouched.
OoxmlPackage::FormatWork OoxmlPackage::planFormats() const {
    FormatWork work;
    if (keepFormats_) {
        return work;
    }
    std::unique_ptr<StyleTable> table;
    try {
        if (stylesEntry_) {
            const ZipArchive& zip = *archive_;
            const zip_stat_t st = zip.stat(*stylesEntry_);
            // The smaller of the part bound and kMaxStylesPartBytes; the message gives it in whole
            // MB, so a bound of 16777216 bytes reads as 16.
            const std::uint64_t bound = std::min(bound_, kMaxStylesPartBytes);
            // The size check runs only when libzip reports a size; the reader below is still given
            // the bound.
            if ((st.valid & ZIP_STAT_SIZE) && st.size > bound) {
                throw FormatsNotTaken(
                    QStringLiteral("The styles part %1 is larger than the %2 MB this engine reads.")
                        .arg(stylesPart_)
                        .arg(bound >> 20));
            }
            QByteArray xml;
            if (st.valid & ZIP_STAT_SIZE) {
                xml.reserve(qsizetype(st.size));  // within the bound, as just checked
            }
            try {
                package::EntryReader reader(zip, *stylesEntry_, bound);
                char buffer[1 << 16];
                while (const std::size_t n = reader.read(buffer, sizeof buffer)) {
                    xml.append(buffer, qsizetype(n));
                }
            } catch (const std::exception& e) {
                // A failure to read the styles part keeps the formats rather than failing the
                // save.
                throw FormatsNotTaken(describe(e));
            }
            table = std::make_unique<StyleTable>(std::move(xml), stylesPart_);
            // Counted before any reason is checked, so the report holds the styles part's counts
            // even when the formats stay.
            work.report.before = table->counts();
        }
        if (!formatsLeft_.isEmpty()) {
            throw FormatsNotTaken(formatsLeft_);
        }
        if (!table) {
            throw FormatsNotTaken(QStringLiteral("The workbook has no styles part."));
        }
        for (const OoxmlSheet& sheet : sheets_) {
            if (!sheet.facts.formatsLeft.isEmpty()) {
                throw FormatsNotTaken(sheet.facts.formatsLeft);
            }
        }
        FormatUses uses;
        uses.cellFormats.assign(std::size_t(table->cellFormatCount()), false);
        for (const OoxmlSheet& sheet : sheets_) {
            // What the sheet keeps: all of it, unless it is cut.
            const SheetCut kept = sheet.needsRewrite() ? sheet.writtenCut() : SheetCut{};
            for (const SheetFacts::FormatUse& use : sheet.facts.formatUses) {
                // A format number outside the table keeps the formats instead of failing the save.
                if (use.format >= table->cellFormatCount()) {
                    throw FormatsNotTaken(
                        QStringLiteral("The worksheet %1 names the cell format %2, which the "
                                       "styles part does not have.")
                            .arg(sheet.partName)
                            .arg(use.format));
                }
                // Example: a cut that keeps rows to 100 and columns to 10 marks a format used at
                // row 50, column 4, but not one used only at row 150, unless another kept use
                // marks it.
                if (use.row <= kept.lastRow && use.column <= kept.lastColumn) {
                    uses.cellFormats[std::size_t(use.format)] = true;
                }
            }
        }
        uses.styleNames = tableCellStyles_;
        uses.numberFormats = numberFormatIds_;
        uses.keepNamedStyles = macros_;
        work.plan = table->plan(uses);
        work.report.after = work.plan->after;
    } catch (const FormatsNotTaken& e) {
        work.plan.reset();
        work.report.after = work.report.before;
        work.report.leftAsTheyAre = e.description();
    }
    return work;
}

void OoxmlPackage::save(const QString& target) { write(&target); }

std::uint64_t OoxmlPackage::measureSave() { return write(nullptr); }

std::uint64_t OoxmlPackage::write(const QString* target) {
    const ZipArchive& zip = *archive_;
    const FormatWork formats = planFormats();
    // Null unless the plan renumbers cells, so without renumbering the sheets keep their old
    // format numbers.
    const FormatMap* formatMap =
        formats.plan && formats.plan->renumbersCells ? &formats.plan->cellFormatMap : nullptr;
    // Why a sheet failed, where each source of one can leave it.
    std::list<QString> failures;
    std::map<std::uint64_t, package::NewEntry> replaced;
    for (const OoxmlSheet& sheet : sheets_) {
        // A sheet the cut leaves alone is rewritten only to renumber its formats.
        if (!sheet.needsRewrite() && !formatMap) continue;
        SplicedSheet spliced;
        spliced.archive = &zip;
        spliced.entry = sheet.entry;
        spliced.bound = bound_;
        if (sheet.needsRewrite()) spliced.cut = sheet.writtenCut();
        spliced.formats = formatMap;
        spliced.groups = &sheet.facts.rowGroups;
        // Level 6, as Office writes: libzip's default 9 costs about three times the time for
        // sheets some 6% smaller.
        spliced.level = kSheetDeflateLevel;
        // The scan's record of the merged blocks tells how many the cut keeps; only a sheet
        // with very many is spliced once more to count them (and so measured).
        const bool measure = !sheet.facts.mergesRecorded;
        // With the merges recorded, the kept count is worked out now; otherwise the source
        // measures the splice first, which also yields its size.
        if (!measure) {
            spliced.keptMerges =
                keptMergeCount(sheet.facts.merges, spliced.cut.value_or(SheetCut{}));
        }
        package::NewEntry entry;
        // Captures failures by reference and the splice setup by value, and is mutable so the
        // measured values land in the lambda's own copy. It runs only when the copy or measurement
        // below reaches this entry, within this call.
        entry.source = [&failures, spliced, measure](zip_t* out) mutable -> zip_source_t* {
            if (measure) {
                const SheetSplicer::Measure m =
                    SheetSplicer::measure(*spliced.archive, spliced.entry, spliced.bound,
                                          spliced.cut, spliced.formats, spliced.groups);
                spliced.keptMerges = m.keptMerges;
                spliced.size = m.size;
            }
            // Each run appends a fresh string into which the source reports its failure.
            return splicedSheetSource(out, spliced, &failures.emplace_back());
        };
        replaced[sheet.entry] = std::move(entry);
    }
    if (formats.plan && formats.plan->changes) {
        // Refers into formats, which lives until write returns; a freep of 0 tells libzip not to
        // free the buffer.
        const QByteArray& xml = formats.plan->xml;
        package::NewEntry entry;
        entry.source = [&xml](zip_t* out) {
            return zip_source_buffer(out, xml.constData(), zip_uint64_t(xml.size()), 0);
        };
        entry.level = kSheetDeflateLevel;
        // A plan exists only after the styles part was read, so stylesEntry_ holds a value here.
        replaced[*stylesEntry_] = std::move(entry);
    }
    // Returns the first non-empty failure, in the order the sources ran, or an empty string when
    // none failed.
    const auto failureOf = [&] {
        for (const QString& failure : failures) {
            if (!failure.isEmpty()) return failure;
        }
        return QString();
    };
    // Some writers store every part uncompressed: deflated, such a package shrinks severalfold
    // with every part's content the same.
    std::uint64_t size = 0;
    if (target) {
        package::writePackageCopy(zip, *target, replaced, failureOf, kSheetDeflateLevel);
    } else {
        size = package::measurePackageCopy(zip, replaced, failureOf, kSheetDeflateLevel);
    }
    // Set only after the copy or measurement returns, so a failed write leaves the previous report
    // in place.
    formatReport_ = formats.report;
    return size;
}

}  // namespace ooxml
