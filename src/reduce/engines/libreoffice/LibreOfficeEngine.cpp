#include "reduce/engines/libreoffice/LibreOfficeEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>
#include <filesystem>
#include <thread>
#include <vector>

#include "reduce/SourceCheck.h"
#include "reduce/engines/libreoffice/LibreOfficeWorkbook.h"
#include "reduce/engines/libreoffice/OfficeDocument.h"
#include "reduce/engines/libreoffice/OfficeProcess.h"
#include "reduce/engines/libreoffice/OfficeProfile.h"
#include "reduce/engines/libreoffice/RunningOffice.h"
#include "reduce/engines/libreoffice/UnoStrings.h"

using namespace lo;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace {

class LoApplication : public SpreadsheetApplication {
  public:
    explicit LoApplication(const LibreOfficeOptions& options)
        : options_(options),
          office_(std::make_shared<OfficeProcess>(options.sofficePath, options.callBound)) {}

    ~LoApplication() override { quit(); }

    QString name() override { return QString::fromLatin1(kLibreOfficeName); }

    Workbook& openWorkbook(const QString& path, bool editable) override {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QFileInfo file(absolute);
        try {
            checkSourceReadable(absolute);
        } catch (const AutomationError&) {
            office_->shutdown();
            throw;
        }
        Reference<css::lang::XComponent> document;
        const QString folder = QStringLiteral("sources/%1").arg(workbooks_.size() + 1);
        try {
            office_->call([&] {
                setLargeSheets(needsLargeSheets(absolute));
                const QString copy = privateCopyOf(absolute, folder);
                // The Excel binary formats resolve a relative link against the file the office
                // loads and write every link back as an absolute path; a link resolved in the
                // private folder would point there. So these load from the source itself, as a
                // template: the office then takes no lock on it and writes nothing beside it,
                // and the links resolve where the source lies. Every other format loads the
                // private copy and is saved beside it, which writes relative links back as
                // they were (a template load would reset an OpenDocument file's authors and
                // dates).
                const bool fromSource = isExcelBinaryType(detectedType(copy));
                auto args = namedArguments(
                    {{"Hidden", Any(true)},
                     {"MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)},
                     {"UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)}});
                if (editable || fromSource) {
                    // An editable template opens as itself, not as a new workbook made from it;
                    // in the Excel binary formats the two hold the same and save alike.
                    args.realloc(4);
                    args.getArray()[3] = namedArguments({{"AsTemplate", Any(fromSource)}})[0];
                }
                document = office_->desktop()->loadComponentFromURL(
                    fileUrl(fromSource ? absolute : copy), "_blank", 0, args);
            });
        } catch (const AutomationError& e) {
            office_->shutdown();
            throw AutomationError(QStringLiteral("The workbook %1 could not be opened: %2")
                                      .arg(absolute, e.description()));
        }
        const bool isWorkbook = office_->call<bool>([&] {
            if (!Reference<css::sheet::XSpreadsheetDocument>(document, UNO_QUERY).is()) {
                return false;
            }
            return !readAsPlainText(filterOf(document), file.suffix());
        });
        if (!isWorkbook && document.is()) {
            LoWorkbook(office_, document, folder).close();
        }
        if (!isWorkbook) {
            // Nothing came back (a password, a damaged file) or it opened as something else.
            office_->shutdown();
            throw AutomationError(
                QStringLiteral("The file %1 could not be opened as a workbook: it may be "
                               "damaged, protected by a password, or of another kind.")
                    .arg(absolute));
        }
        workbooks_.push_back(std::make_unique<LoWorkbook>(office_, document, folder));
        return *workbooks_.back();
    }

    int workbookCount() override { return static_cast<int>(workbooks_.size()); }

    Workbook& workbook(int index) override {
        if (index < 1 || index > workbookCount()) {
            throw AutomationError(QStringLiteral("There is no open workbook %1.").arg(index));
        }
        return *workbooks_[index - 1];
    }

    void wait() override { std::this_thread::sleep_for(options_.waitDuration); }

    void quit() override {
        if (office_->ended()) {
            return;
        }
        for (auto& w : workbooks_) {
            w->close();
        }
        office_->shutdown();
    }

  private:
    // Only the Office Open XML formats can hold cells past column AMJ, which the office's
    // standard sheets would drop on loading. Every other format opens in the standard sheets,
    // so that its own grid (and its whole-row and whole-column formats) is what it was.
    static bool needsLargeSheets(const QString& path) {
        static const QRegularExpression ooxml(QStringLiteral("\\.xl[st][xmb]$"),
                                              QRegularExpression::CaseInsensitiveOption);
        return ooxml.match(path).hasMatch();
    }

    // Sheets are made as large or standard as this setting says when a workbook is loaded.
    void setLargeSheets(bool large) {
        auto provider = css::configuration::theDefaultProvider::get(office_->context());
        css::uno::Sequence<Any> args(1);
        args.getArray()[0] <<= css::beans::NamedValue(
            "nodepath", Any(rtl::OUString("/org.openoffice.Office.Calc/Defaults/Sheet")));
        Reference<css::container::XNameReplace> sheetDefaults(
            provider->createInstanceWithArguments(
                "com.sun.star.configuration.ConfigurationUpdateAccess", args),
            css::uno::UNO_QUERY_THROW);
        sheetDefaults->replaceByName("JumboSheets", Any(large));
        Reference<css::util::XChangesBatch>(sheetDefaults, css::uno::UNO_QUERY_THROW)
            ->commitChanges();
    }

    // The office writes a lock file beside every workbook it opens for editing, whatever its
    // settings say, also through a link; and a workbook loaded read-only takes no edits. So it
    // opens a copy in its private folder (or, for the Excel binary formats, the source as a
    // template, which takes no lock): the lock goes there and leaves with it, the source's own
    // folder sees no write, and another user's lock on the source is never touched. The copy's
    // short name also spares long source names.
    QString privateCopyOf(const QString& source, const QString& folder) {
        static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
        const QString suffix = QFileInfo(source).suffix();
        const QString name = folder + QStringLiteral("/workbook") +
                             (plainSuffix.match(suffix).hasMatch() ? u'.' + suffix : QString());
        const QString copy = office_->privatePath(name);
        std::error_code error;
        std::filesystem::copy_file(QFile::encodeName(source).toStdString(),
                                   QFile::encodeName(copy).toStdString(), error);
        if (error) {
            throw AutomationError(QStringLiteral("The workbook %1 could not be read: %2")
                                      .arg(source, QString::fromStdString(error.message())));
        }
        return copy;
    }

    // The type the office finds in the file's content; empty when it finds none.
    rtl::OUString detectedType(const QString& path) {
        Reference<css::document::XTypeDetection> detection(
            office_->context()->getServiceManager()->createInstanceWithContext(
                "com.sun.star.document.TypeDetection", office_->context()),
            css::uno::UNO_QUERY_THROW);
        auto descriptor = namedArguments({{"URL", Any(fileUrl(path))}});
        return detection->queryTypeByDescriptor(descriptor, true);
    }

    LibreOfficeOptions options_;
    std::shared_ptr<OfficeProcess> office_;
    std::vector<std::unique_ptr<LoWorkbook>> workbooks_;
};

// The user's own office: it can be found and named, never driven.
class RunningUserOffice : public SpreadsheetApplication {
  public:
    QString name() override { return QString::fromLatin1(kLibreOfficeName); }
    Workbook& openWorkbook(const QString&, bool) override { refuse(); }
    int workbookCount() override { refuse(); }
    Workbook& workbook(int) override { refuse(); }
    void wait() override { std::this_thread::sleep_for(std::chrono::seconds(1)); }
    void quit() override { refuse(); }

  private:
    [[noreturn]] static void refuse() {
        throw AutomationError(
            QStringLiteral("The LibreOffice the user runs is not driven by this program."));
    }
};

class LoEngine : public SpreadsheetEngine {
  public:
    explicit LoEngine(LibreOfficeOptions options) : options_(std::move(options)) {}

    QString applicationName() const override { return QString::fromLatin1(kLibreOfficeName); }

    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return std::make_unique<LoApplication>(options_);
    }

    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        if (!userOfficeRunning()) {
            throw AutomationError(QStringLiteral("LibreOffice is not running."));
        }
        return std::make_unique<RunningUserOffice>();
    }

  private:
    LibreOfficeOptions options_;
};

}  // namespace

QString LibreOfficeOptions::defaultSofficePath() {
    const QByteArray fromEnv = qgetenv("QUILLMARSH_SOFFICE");
    if (!fromEnv.isEmpty()) {
        return QString::fromLocal8Bit(fromEnv);
    }
    return QStringLiteral(QUILLMARSH_LO_PROGRAM_DIR "/soffice");
}

std::unique_ptr<SpreadsheetEngine> makeLibreOfficeEngine(LibreOfficeOptions options) {
    return std::make_unique<LoEngine>(std::move(options));
}

void removeOfficeFilesOfDeadRuns() { lo::removeAbandonedProfiles(); }
