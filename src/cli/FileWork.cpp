#include "cli/FileWork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "cli/CutRecorder.h"
#include "cli/OutcomeFormat.h"
#include "cli/PathByBytes.h"
#include "reduce/FileSize.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/WorkingCopy.h"
#include "shell/FileCopy.h"
#include "shell/FileNameBytes.h"
#include "shell/TerminationSignals.h"

namespace {

// The trim reports nowhere on the command line but the sheets it had to leave.
class SheetsLeftProgress : public NoProgress {
  public:
    QList<std::pair<QString, QString>> left;  // name, reason
    void sheetLeftUncut(const QString& sheetName, const QString& reason) override {
        left.append({sheetName, reason});
    }
};

// Removes the working copy however the file's reduction ends.
class WorkingCopyGuard {
  public:
    QString path;
    ~WorkingCopyGuard() {
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
    }
};

// A name the office can take for a source whose own name it cannot: a private copy under a
// plain name, in a folder of its own that goes when the file is done.
class OfficeReachable {
  public:
    explicit OfficeReachable(const QString& source) : path(source) {
        if (!hasUndecodableBytes(source)) {
            return;
        }
        folder_.emplace(workingCopyFolder() + QStringLiteral("/quillmarsh-source-XXXXXX"));
        if (!folder_->isValid()) {
            throw DescribedError(QStringLiteral("No private copy of %1 could be made: %2")
                                     .arg(source, folder_->errorString()));
        }
        QString extension = workingCopyExtension(source);
        for (QChar& c : extension) {
            if (hasUndecodableBytes(QString(c))) c = u'_';
        }
        path = folder_->filePath(QStringLiteral("workbook.") + extension);
        copyFileReplacing(source, path);
    }
    QString path;

  private:
    std::optional<QTemporaryDir> folder_;
};

}  // namespace

FileOutcome reduceFile(const SourceFile& file, bool check, SpreadsheetEngine& engine,
                       const ProtectedFiles& sources) {
    QElapsedTimer clock;
    clock.start();
    FileOutcome outcome;
    outcome.source = file.source;
    outcome.bytesBefore = GetFileSizeBytes(file.path);
    WorkingCopyGuard working;
    QString officePath;
    try {
        if (!file.error.isEmpty()) {
            throw DescribedError(file.error);
        }
        if (!isRegularFilePath(file.path)) {
            throw DescribedError(QStringLiteral("%1 is not a file.").arg(file.path));
        }
        const OfficeReachable reachable(file.path);
        officePath = reachable.path;
        const auto reserve = [&] {
            working.path =
                reserveWorkingCopy(workingCopyFolder(), workingCopyExtension(officePath));
        };
        // A reduction holds its working copy from the start, so that a run killed at any point
        // leaves it to be found; a check may need none.
        if (!check) reserve();
        std::optional<qint64> measured;
        {
            auto application = OpenWorkbookInExcel(engine, officePath);
            // The engine that opened the workbook is the one that does the work.
            outcome.engine = application->name();
            CutRecorder workbook(application->workbook(application->workbookCount()));
            SheetsLeftProgress progress;
            ReduceWorkbook(workbook, progress);
            outcome.sheets = workbook.cuts();
            for (const auto& [name, reason] : progress.left) {
                for (SheetOutcome& cut : outcome.sheets) {
                    if (cut.name == name && cut.leftUncut.isEmpty()) {
                        cut.leftUncut = reason;
                        break;
                    }
                }
            }
            // A check by an engine that can tell the size without saving writes nothing at all,
            // and so needs no room in the temporary folder.
            if (check) measured = workbook.measureSave();
            if (!measured) {
                if (working.path.isEmpty()) reserve();
                workbook.saveAs(working.path);
                // Saving put a new file in place of the reserved one: that is the one to find
                // again should this run be killed.
                recordWorkingCopy(working.path);
            }
            outcome.formatNote = workbook.savedFormatNote();
            const FormatReport formats = workbook.savedFormats();
            outcome.formatsBefore = formats.before;
            outcome.formatsAfter = formats.after;
            outcome.formatsLeft = formats.leftAsTheyAre;
            outcome.grewBecause = workbook.largerCopyReason();
            application->quit();
        }
        outcome.bytesAfter = measured ? *measured : GetFileSizeBytes(working.path);
        if (!outcome.grew()) outcome.grewBecause.clear();
        // Asked to end: the file is abandoned before a result is written, and so counts as not
        // started.
        if (pendingTerminationSignal() != 0) {
            throw DescribedError(
                QStringLiteral("The work was stopped: the program was asked to end."));
        }
        if (!check) {
            copyFileReplacing(working.path, file.destination, sources);
            outcome.output = file.destination;
        }
    } catch (const std::exception& e) {
        outcome.error = describe(e);
        if (outcome.error.isEmpty()) {
            outcome.error = QStringLiteral("unknown failure");
        }
        if (const QString full = fullWorkingFolderNote(workingCopyFolder(), outcome.bytesBefore);
            !full.isEmpty()) {
            outcome.error = full + QStringLiteral(": ") + outcome.error;
        }
        if (!officePath.isEmpty() && officePath != file.path) {
            outcome.error.replace(officePath, file.path);  // name the user's file
        }
        outcome.output.clear();
    }
    outcome.seconds = clock.elapsed() / 1000.0;
    escapeOutcomeTexts(outcome);
    return outcome;
}
