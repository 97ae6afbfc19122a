#include "reduce/CommandLineReducer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "reduce/FileSize.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/WorkingCopy.h"
#include "reduce/libreoffice/LibreOfficeEngine.h"
#include "reduce/libreoffice/OfficeSignals.h"
#include "results/SavedName.h"
#include "shell/FileCopy.h"

namespace {

struct FileResult {
    QString before;
    QString after;
    QString savedPath;
    QString error;
    // "Sheet: reason" for every sheet whose cut was refused and that was left as it is.
    QStringList sheetsLeft;
    // How the copy's format differs from the source's, if it must.
    QString formatNote;
};

// The trim reports nowhere on the command line but the sheets it had to leave.
class SheetsLeftProgress : public NoProgress {
  public:
    QStringList left;
    void sheetLeftUncut(const QString& sheetName, const QString& reason) override {
        left << QStringLiteral("sheet \"%1\" was left as it is: %2").arg(sheetName, reason);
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

FileResult reduceOne(const QString& source, const QString& outputFolder,
                     SpreadsheetEngine& engine) {
    FileResult result;
    result.before = FormatFileSize(GetFileSizeBytes(source));
    WorkingCopyGuard working;
    try {
        if (!QFileInfo(source).isFile()) {
            throw DescribedError(QStringLiteral("%1 is not a file.").arg(source));
        }
        const QString destination = outputFolder + u'/' + savedNameFor(source);
        working.path = reserveWorkingCopy(workingCopyFolder(), workingCopyExtension(source));
        {
            auto application = OpenWorkbookInExcel(engine, source);
            Workbook& workbook = application->workbook(application->workbookCount());
            SheetsLeftProgress progress;
            ReduceWorkbook(workbook, progress);
            result.sheetsLeft = progress.left;
            workbook.saveAs(working.path);
            recordWorkingCopy(working.path);
            result.formatNote = workbook.savedFormatNote();
            application->quit();
        }
        result.after = FormatFileSize(GetFileSizeBytes(working.path));
        copyFileReplacing(working.path, destination);
        result.savedPath = destination;
    } catch (const std::exception& e) {
        result.error = describe(e);
        if (result.error.isEmpty()) {
            result.error = QStringLiteral("unknown failure");
        }
    }
    return result;
}

}  // namespace

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: quillmarsh-reduce [--output-folder DIR] FILE...\n"
        "Cuts every sheet of each workbook down to the cells that hold something and saves the\n"
        "result as NAME-reduced.EXT in DIR (default: the current folder). The source files are\n"
        "never written. Prints one line per file:\n"
        "  source<TAB>size before<TAB>size after<TAB>saved path (or error: description)\n"
        "Exit status: 0 all reduced, 1 some failed, 2 usage error.\n");
}

int runCommandLineReducer(const QStringList& arguments, SpreadsheetEngine& engine, QTextStream& out,
                          QTextStream& err) {
    QString outputFolder = QDir::currentPath();
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            out << commandLineUsage();
            return 0;
        } else if (!optionsEnded && a == QLatin1String("--output-folder")) {
            if (i + 1 >= arguments.size()) {
                err << "quillmarsh-reduce: --output-folder needs a folder\n" << commandLineUsage();
                return 2;
            }
            outputFolder = arguments[++i];
        } else if (const QLatin1String prefix("--output-folder=");
                   !optionsEnded && a.startsWith(prefix)) {
            outputFolder = a.mid(prefix.size());
        } else if (!optionsEnded && a.startsWith(u'-') && a.size() > 1) {
            err << "quillmarsh-reduce: unknown option " << a << "\n" << commandLineUsage();
            return 2;
        } else {
            files << a;
        }
    }
    if (files.isEmpty()) {
        err << "quillmarsh-reduce: no files given\n" << commandLineUsage();
        return 2;
    }
    const QFileInfo folder(outputFolder);
    if (!folder.isDir()) {
        err << "quillmarsh-reduce: the output folder " << outputFolder << " does not exist\n";
        return 2;
    }
    outputFolder = folder.absoluteFilePath();
    // Checked before any workbook is reduced, with the rights this process really has.
    if (::faccessat(AT_FDCWD, QFile::encodeName(outputFolder).constData(), W_OK | X_OK,
                    AT_EACCESS) != 0) {
        err << "quillmarsh-reduce: the output folder " << outputFolder
            << " cannot be written: " << QString::fromLocal8Bit(std::strerror(errno)) << "\n";
        return 2;
    }

    int reduced = 0;
    int failed = 0;
    for (const QString& file : files) {
        const QString source = QFileInfo(file).absoluteFilePath();
        const FileResult r = reduceOne(source, outputFolder, engine);
        if (pendingTerminationSignal() != 0) {
            break;
        }
        out << file << '\t' << r.before << '\t' << r.after << '\t'
            << (r.error.isEmpty() ? r.savedPath : QStringLiteral("error: ") + r.error) << '\n';
        out.flush();
        if (!r.formatNote.isEmpty() && r.error.isEmpty()) {
            err << "quillmarsh-reduce: " << file << ": " << r.formatNote << '\n';
        }
        for (const QString& left : r.sheetsLeft) {
            err << "quillmarsh-reduce: " << file << ": " << left << '\n';
        }
        err.flush();
        (r.error.isEmpty() ? reduced : failed)++;
    }
    forgetWorkingCopies(workingCopyFolder());
    out << reduced << " reduced, " << failed << " failed\n";
    out.flush();
    if (pendingTerminationSignal() != 0) {
        return 128 + pendingTerminationSignal();
    }
    return failed == 0 ? 0 : 1;
}
