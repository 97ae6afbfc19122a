/*
 * Opens an OpenDocument spreadsheet or template package, decides whether it may be reduced, and
 * writes a copy in which only content.xml is cut. The constructor checks the mimetype, then a
 * signature file, then encryption in the manifest, before it scans content.xml into one OdsSheet
 * per table. Callers set each sheet's cut through sheets() and then call save(). save() splices
 * new content into a temporary file only when some sheet needs it, and hands the map of replaced
 * entries to writePackageCopy.
 */
#include "reduce/engines/ods/OdsPackage.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <map>
#include <vector>

#include "reduce/engines/ods/OdsNames.h"
#include "reduce/package/PackageCopy.h"
#include "reduce/package/PackageErrors.h"
#include "reduce/package/XmlParser.h"
#include "reduce/package/ZipArchive.h"

namespace ods {

using package::EntryReader;
using package::PackageDamaged;
using package::PackageNotTaken;
using package::ZipArchive;

namespace {

// The compression level of the rewritten content.xml; every other entry keeps its compressed
// bytes.
constexpr zip_uint32_t kContentDeflateLevel = 6;
// The rows of the smallest sheet an office writes; larger sheets have more.
constexpr std::int64_t kGridRows = 1048576;
// A mimetype entry holds one short media type.
constexpr std::uint64_t kMimetypeBound = 256;

// Finds whether the manifest encrypts any entry.
class ManifestHandler : public package::XmlHandler {
  public:
    // Set by the first encryption-data element in the manifest namespace and never cleared, so one
    // encrypted entry is enough.
    bool encrypted = false;

    void startElement(const char* name, const char**) override {
        if (package::isName(name, kManifestNs, "encryption-data")) encrypted = true;
    }
    void endElement(const char*) override {}
};

// Returns at most kMimetypeBound bytes: the buffer is sized to that bound, filled by reads until
// the reader returns 0 or it is full, then truncated to what was read.
QByteArray readSmallEntry(const ZipArchive& zip, std::uint64_t index) {
    EntryReader reader(zip, index, kMimetypeBound);
    QByteArray bytes(int(kMimetypeBound), '\0');
    std::size_t total = 0;
    while (std::size_t n = reader.read(bytes.data() + total, bytes.size() - total)) {
        total += n;
        if (total == std::size_t(bytes.size())) break;
    }
    bytes.truncate(int(total));
    return bytes;
}

}  // namespace

// A protected sheet is never rewritten, whatever its cut; otherwise 120 rows under a cut at row
// 100 give true.
bool OdsSheet::needsRewrite() const {
    if (facts.protectedSheet) return false;
    return facts.rows > cut.lastRow || facts.columns > cut.lastColumn;
}

OdsPackage::OdsPackage(const QString& path, std::uint64_t partBound)
    : archive_(std::make_unique<ZipArchive>(path)), bound_(partBound) {
    const ZipArchive& zip = *archive_;
    const auto mimetype = zip.find(QStringLiteral("mimetype"));
    // A package without a mimetype entry yields an empty type, which matches neither accepted type
    // and is refused.
    const QByteArray type = mimetype ? readSmallEntry(zip, *mimetype).trimmed() : QByteArray();
    if (type != kSpreadsheetType && type != kTemplateType) {
        throw PackageNotTaken(QStringLiteral("The package is not an OpenDocument spreadsheet."));
    }
    // Checked before the manifest, so a package that is both signed and encrypted raises
    // AutomationError, not PackageNotTaken.
    if (zip.find(QStringLiteral("META-INF/documentsignatures.xml"))) {
        throw AutomationError(
            QStringLiteral("The workbook is digitally signed, and any change would break its "
                           "signature, so it is not reduced."));
    }
    if (const auto manifest = zip.find(QStringLiteral("META-INF/manifest.xml"))) {
        ManifestHandler handler;
        package::parseEntry(zip, *manifest, bound_, handler, false);
        if (handler.encrypted) {
            throw PackageNotTaken(QStringLiteral("The spreadsheet is encrypted."));
        }
    }
    const auto content = zip.find(QStringLiteral("content.xml"));
    if (!content) {
        throw PackageDamaged(
            QStringLiteral("The spreadsheet package is damaged: it has no content.xml."));
    }
    contentEntry_ = *content;
    for (const TableFacts& facts : scanContent(zip, contentEntry_, bound_)) {
        OdsSheet sheet;
        sheet.facts = facts;
        sheets_.append(sheet);
    }
}

OdsPackage::~OdsPackage() = default;

void OdsPackage::save(const QString& target) {
    std::vector<TableCut> cuts;
    bool rewrite = false;
    for (const OdsSheet& sheet : sheets_) {
        TableCut cut = sheet.cut;
        const TableFacts& f = sheet.facts;
        // A column's own format reaches down the sheet only where the rows are written to the
        // grid's end; a column style over rows that end earlier is a fill of those rows.
        if (f.firstStyledColumn > 0 && f.firstStyledColumn <= cut.lastColumn &&
            f.rows >= kGridRows && f.rows > cut.lastRow) {
            cut.plainRows = f.rows - cut.lastRow;
            cut.plainColumns = std::min(f.columns, cut.lastColumn);
        }
        cuts.push_back(cut);
        rewrite = rewrite || sheet.needsRewrite();
    }
    std::map<std::uint64_t, package::NewEntry> replaced;
    // The cut content is spliced into a private temporary file first: libzip takes an entry of
    // a known size, and the file goes with this call whatever happens.
    QTemporaryFile content(QDir::temp().filePath(QStringLiteral("quillmarsh-content-XXXXXX.xml")));
    if (rewrite) {
        if (!content.open()) {
            throw AutomationError(
                QStringLiteral("No temporary file could be made for the cut sheets: %1")
                    .arg(content.errorString()));
        }
        spliceContent(*archive_, contentEntry_, bound_, cuts, content);
        // Flushed so that the file on disk holds every spliced byte before libzip opens it by
        // name.
        if (!content.flush()) {
            throw AutomationError(QStringLiteral("The cut sheets could not be written to the "
                                                 "temporary folder: %1")
                                      .arg(content.errorString()));
        }
        const QByteArray file = QFile::encodeName(content.fileName());
        package::NewEntry entry;
        // The name is captured by value, and a length of -1 makes libzip read the file to its end;
        // the source is opened inside writePackageCopy, while the temporary file still exists.
        entry.source = [file](zip_t* out) { return zip_source_file(out, file.constData(), 0, -1); };
        entry.level = kContentDeflateLevel;
        // Keyed by entry index, so the copy replaces content.xml alone.
        replaced[contentEntry_] = std::move(entry);
    }
    package::writePackageCopy(*archive_, target, replaced);
}

}  // namespace ods
