#include "reduce/engines/ooxml/OoxmlPackage.h"

#include <algorithm>
#include <map>

#include "reduce/package/PackageCopy.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/ZipArchive.h"

namespace ooxml {

using package::PackageDamaged;
using package::PackageNotTaken;
using package::ZipArchive;

namespace {

constexpr zip_uint32_t kSheetDeflateLevel = 6;

const QString kRelationshipBase =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kStrictRelationshipBase = QStringLiteral("http://purl.oclc.org/ooxml/");

bool isType(const Relationship& r, const char* kind) {
    return r.type == kRelationshipBase + QLatin1String(kind);
}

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

// Hands libzip a worksheet spliced on the fly; the splicer exists only while libzip reads.
struct SplicedSource {
    const ZipArchive* archive;
    std::uint64_t entry;
    std::uint64_t bound;
    SheetCut cut;
    SheetSplicer::Measure measure;
    zip_stat_t sourceStat;
    std::unique_ptr<SheetSplicer> splicer;
    std::uint64_t produced = 0;
    QString error;
    zip_error_t zipError;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t cmd) {
        auto* self = static_cast<SplicedSource*>(state);
        try {
            switch (cmd) {
                case ZIP_SOURCE_OPEN:
                    self->splicer =
                        std::make_unique<SheetSplicer>(*self->archive, self->entry, self->bound,
                                                       self->cut, self->measure.keptMerges);
                    self->produced = 0;
                    return 0;
                case ZIP_SOURCE_READ: {
                    const std::size_t n =
                        self->splicer->read(static_cast<char*>(data), std::size_t(length));
                    self->produced += n;
                    if (n == 0 && self->produced != self->measure.size) {
                        throw PackageDamaged(QStringLiteral(
                            "A worksheet came out at a different length than measured."));
                    }
                    return zip_int64_t(n);
                }
                case ZIP_SOURCE_CLOSE:
                    self->splicer.reset();
                    return 0;
                case ZIP_SOURCE_STAT: {
                    auto* st = static_cast<zip_stat_t*>(data);
                    zip_stat_init(st);
                    st->valid = ZIP_STAT_SIZE;
                    st->size = self->measure.size;
                    if (self->sourceStat.valid & ZIP_STAT_MTIME) {
                        st->valid |= ZIP_STAT_MTIME;
                        st->mtime = self->sourceStat.mtime;
                    }
                    return sizeof(zip_stat_t);
                }
                case ZIP_SOURCE_ERROR:
                    return zip_error_to_data(&self->zipError, data, length);
                case ZIP_SOURCE_FREE:
                    zip_error_fini(&self->zipError);
                    delete self;
                    return 0;
                case ZIP_SOURCE_SUPPORTS:
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                          ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                          ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
                default:
                    zip_error_set(&self->zipError, ZIP_ER_OPNOTSUPP, 0);
                    return -1;
            }
        } catch (const std::exception& e) {
            self->error = describe(e);
            zip_error_set(&self->zipError, ZIP_ER_INTERNAL, 0);
            return -1;
        }
    }
};

}  // namespace

SheetCut OoxmlSheet::writtenCut() const {
    SheetCut written = cut;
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
    const int lastColumn = facts.usedColumnSteps.empty() ? 0 : facts.usedColumnSteps.back().second;
    return facts.lastUsedRow > w.lastRow || lastColumn > w.lastColumn ||
           facts.lastSpanColumn > w.lastColumn ||
           facts.dimensionLastRow > std::min(w.lastRow, w.keptLastRow) ||
           facts.dimensionLastColumn > std::min(w.lastColumn, w.keptLastColumn) ||
           facts.mergeLastRow > w.lastRow || facts.mergeLastColumn > w.lastColumn;
}

OoxmlPackage::OoxmlPackage(const QString& path, std::uint64_t partBound)
    : archive_(std::make_unique<ZipArchive>(path)), bound_(partBound) {
    const ZipArchive& zip = *archive_;
    if (!zip.find(QStringLiteral("[Content_Types].xml"))) {
        throw PackageNotTaken(
            QStringLiteral("The package has no content types: it is not an "
                           "Office Open XML workbook."));
    }
    QString workbookPart;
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
        if (!isType(*relation, "worksheet")) {
            continue;  // chart, dialog and macro sheets stay as they are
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
        sheet.facts = scanSheet(zip, *index, bound_, emptyStrings);
        readSheetRelations(sheet);
        sheets_.append(std::move(sheet));
    }
}

OoxmlPackage::~OoxmlPackage() = default;

// Notes and cell-anchored drawing objects count as filled at the cells they cover.
void OoxmlPackage::readSheetRelations(OoxmlSheet& sheet) {
    for (const Relationship& r : readRelationships(*archive_, sheet.partName, bound_)) {
        if (r.external) continue;
        QList<CellBlock> cells;
        if (isType(r, "comments")) {
            cells = readNoteCells(*archive_, r.target, bound_);
        } else if (isType(r, "drawing")) {
            cells = readDrawingCells(*archive_, r.target, bound_);
        }
        for (const CellBlock& b : cells) {
            sheet.facts.fill(b);
        }
    }
}

void OoxmlPackage::save(const QString& target) {
    const ZipArchive& zip = *archive_;
    std::vector<SplicedSource*> spliced;
    std::map<std::uint64_t, package::NewEntry> replaced;
    for (const OoxmlSheet& sheet : sheets_) {
        if (!sheet.needsRewrite()) continue;
        const std::uint64_t i = sheet.entry;
        const SheetCut cut = sheet.writtenCut();
        package::NewEntry entry;
        entry.source = [&, i, cut](zip_t* out) -> zip_source_t* {
            auto state = std::make_unique<SplicedSource>();
            state->archive = &zip;
            state->entry = i;
            state->bound = bound_;
            state->cut = cut;
            state->sourceStat = zip.stat(i);
            zip_error_init(&state->zipError);
            state->measure = SheetSplicer::measure(zip, i, bound_, cut);
            zip_source_t* source = zip_source_function(out, &SplicedSource::callback, state.get());
            if (!source) {
                zip_error_fini(&state->zipError);
                return nullptr;
            }
            spliced.push_back(state.release());  // the source owns it now
            return source;
        };
        // Level 6, as Office writes: libzip's default 9 costs about three times the time for
        // sheets some 6% smaller.
        entry.level = kSheetDeflateLevel;
        replaced[i] = std::move(entry);
    }
    package::writePackageCopy(zip, target, replaced, [&] {
        for (SplicedSource* s : spliced) {
            if (!s->error.isEmpty()) return s->error;
        }
        return QString();
    });
}

}  // namespace ooxml
