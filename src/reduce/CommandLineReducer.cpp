/*
 * Reduces the workbooks named on the command line, one after another, and reports each on standard
 * output. runCommandLineReducer parses the options and checks that the output folder exists and
 * can be written before it makes an engine. planFiles then fixes each file's absolute source and
 * destination. It fills a shared ProtectedFiles with every source and refuses files whose result
 * would land on a source or on an earlier result. reduceOne trims each accepted file into a
 * working copy, copies that to its destination and turns any failure into an error text. A pending
 * termination signal stops the loop after the file in hand and yields status 128+N.
 */
#include "reduce/CommandLineReducer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <optional>

#include "reduce/EscapedName.h"
#include "reduce/FileSize.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/WorkingCopy.h"
#include "reduce/libreoffice/LibreOfficeEngine.h"
#include "reduce/libreoffice/OfficeSignals.h"
#include "results/SavedName.h"
#include "shell/FileCopy.h"
#include "shell/FileNameBytes.h"
#include "shell/ProtectedFiles.h"

namespace {

// One file's outcome: the sizes as printed text, where the result went, and the error; an empty
// error is what counts the file as reduced.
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
    // Collected texts are written to err, one line each, after the file's result line.
    void sheetLeftUncut(const QString& sheetName, const QString& reason) override {
        left << QStringLiteral("sheet \"%1\" was left as it is: %2").arg(sheetName, reason);
    }
};

// What the run does with one source, decided before any office starts.
struct PlannedFile {
    QString given;        // as the user wrote it
    QString source;       // absolute
    QString destination;  // empty when there is none
    QString refusal;      // why the file is not reduced at all
};

// Removes the working copy however the file's reduction ends.
class WorkingCopyGuard {
  public:
    // Stays empty until a name is reserved, so a failure before reserveWorkingCopy removes
    // nothing; because the guard outlives the try block, the working copy goes even after a
    // successful copy to the destination.
    QString path;
    ~WorkingCopyGuard() {
        if (!path.isEmpty()) {
            QFile::remove(path);
        }
    }
};

// stat follows symbolic links, so a link to a regular file counts as one; a missing path gives
// false.
bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(fileNameBytes(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(fileNameBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The current folder, by its own bytes (QDir::currentPath() cannot keep bytes that are not
// UTF-8).
QString currentFolder() {
    // When getcwd fails, for example for a path longer than PATH_MAX, QDir::currentPath() is used
    // and may lose bytes that are not UTF-8.
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
        return QDir::currentPath();
    }
    return fileNameFromBytes(QByteArray(buffer));
}

// A relative path is joined to the current folder and cleanPath folds "." and ".." by text alone:
// "../a/./b.xlsx" run in /home/u/work gives /home/u/a/b.xlsx.
QString absolutePath(const QString& path) {
    return QDir::cleanPath(path.startsWith(u'/') ? path : currentFolder() + u'/' + path);
}

// A name the office can take for a source whose own name it cannot: a private copy under a
// plain name, in a folder of its own that goes when the file is done.
class OfficeReachable {
  public:
    // A source whose name decodes fully is used as it is and no folder is made.
    explicit OfficeReachable(const QString& source) : path(source) {
        if (!hasUndecodableBytes(source)) {
            return;
        }
        // QTemporaryDir replaces the XXXXXX to make a new folder and removes it with its contents
        // when this object goes, at the end of reduceOne's try block or during unwinding.
        folder_.emplace(workingCopyFolder() + QStringLiteral("/quillmarsh-source-XXXXXX"));
        if (!folder_->isValid()) {
            throw DescribedError(QStringLiteral("No private copy of %1 could be made: %2")
                                     .arg(source, folder_->errorString()));
        }
        // The extension is kept, with each character that hasUndecodableBytes flags turned into
        // '_', so the copy's name is plain throughout.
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

FileResult reduceOne(const PlannedFile& file, SpreadsheetEngine& engine,
                     const ProtectedFiles& sources) {
    // The size before is measured ahead of the refusal check, so a refused file's line still shows
    // its source's size.
    FileResult result;
    result.before = FormatFileSize(GetFileSizeBytes(file.source));
    if (!file.refusal.isEmpty()) {
        result.error = file.refusal;
        return result;
    }
    WorkingCopyGuard working;
    QString officePath;
    try {
        if (!isRegularFile(file.source)) {
            throw DescribedError(QStringLiteral("%1 is not a file.").arg(file.source));
        }
        const OfficeReachable reachable(file.source);
        officePath = reachable.path;
        // The extension comes from officePath, which after OfficeReachable holds no undecodable
        // characters.
        working.path = reserveWorkingCopy(workingCopyFolder(), workingCopyExtension(officePath));
        {
            // The application lives only in this block, so it is destroyed before the working copy
            // is measured, and during unwinding when a step throws; the workbook taken is the one
            // numbered workbookCount(), the last one.
            auto application = OpenWorkbookInExcel(engine, officePath);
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
        copyFileReplacing(working.path, file.destination, sources);
        // savedPath is set only once the copy has returned, so a failed copy leaves it empty and
        // the line shows the error instead.
        result.savedPath = file.destination;
    } catch (const std::exception& e) {
        result.error = describe(e);
        // Only std::exception is caught; an empty description is replaced so the error never reads
        // as success.
        if (result.error.isEmpty()) {
            result.error = QStringLiteral("unknown failure");
        }
        // Error texts name the private copy; they are rewritten to name the user's file, and only
        // when such a copy was made.
        if (officePath != file.source && !officePath.isEmpty()) {
            result.error.replace(officePath, file.source);  // name the user's file
        }
    }
    return result;
}

// Where each result goes, and which files must not be reduced because their result would
// replace one of the sources or an earlier file's result.
QList<PlannedFile> planFiles(const QStringList& files, const QString& outputFolder,
                             ProtectedFiles& sources) {
    // Every source is added before any destination is checked, so a later file's source also
    // blocks an earlier file's result.
    QList<PlannedFile> planned;
    for (const QString& given : files) {
        PlannedFile file{given, absolutePath(given), {}, {}};
        sources.add(file.source);
        planned << file;
    }
    // Only accepted files are entered, so a refused file claims no destination.
    QHash<QString, QString> resultOf;  // destination -> the file whose result it is
    for (PlannedFile& file : planned) {
        try {
            // savedNameFor may throw; its description becomes the refusal and the file is not
            // reduced.
            file.destination = outputFolder + u'/' + savedNameFor(file.source);
        } catch (const std::exception& e) {
            file.refusal = describe(e);
            continue;
        }
        // Two sources with the same name in different folders, a/x.xlsx and b/x.xlsx, both map to
        // one destination: the second is refused and the message names the first as given.
        if (const auto earlier = resultOf.constFind(file.destination); earlier != resultOf.cend()) {
            file.refusal = QStringLiteral("%1 would replace the reduced copy of %2")
                               .arg(file.destination, *earlier);
        } else if (sources.holdsEntry(file.destination)) {
            file.refusal =
                QStringLiteral("%1 would replace one of the files to reduce").arg(file.destination);
        } else {
            resultOf.insert(file.destination, file.given);
        }
    }
    return planned;
}

}  // namespace

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: quillmarsh-reduce [--output-folder DIR] [--engine native|office|auto] FILE...\n"
        "Cuts every sheet of each workbook down to the cells that hold something and saves the\n"
        "result as NAME-reduced.EXT in DIR (default: the current folder). The source files are\n"
        "never written, and no result replaces one of the files given or an earlier file's\n"
        "result: such a file is reported as an error and not reduced. Prints one line per file:\n"
        "  source<TAB>size before<TAB>size after<TAB>saved path (or error: description)\n"
        "--engine chooses who reads and cuts the workbooks: native (in-process, for xlsx, xlsm,\n"
        "xltx and xltm), office (LibreOffice, every format) or auto (the default: native for\n"
        "those four formats where it can take the file, the office for the rest).\n"
        "Names are escaped as `ls -b` shows them: \\\\ for a backslash, \\t for TAB, \\n for\n"
        "newline, and \\ooo (octal) for each byte of other control characters and of names\n"
        "that are not valid UTF-8.\n"
        "Interrupted, it ends with \"interrupted: R reduced, F failed, N not started\".\n"
        "Exit status: 0 all reduced, 1 some failed, 2 usage error, 128+N ended by signal N.\n");
}

// The arguments exclude the program name. Options and files may come in any order, and a repeated
// option keeps its last value. Every usage error returns 2 before an engine is made.
int runCommandLineReducer(const QStringList& arguments, const EngineFactory& makeEngine,
                          QTextStream& out, QTextStream& err) {
    QString outputFolder = QDir::currentPath();
    EngineChoice choice = EngineChoice::Auto;
    // Returns false after reporting, and the caller then returns 2.
    auto takeEngine = [&](const QString& text) {
        const auto c = engineChoiceFromText(text);
        if (!c) {
            err << "quillmarsh-reduce: --engine takes native, office or auto, not \"" << text
                << "\"\n"
                << commandLineUsage();
            return false;
        }
        choice = *c;
        return true;
    };
    QStringList files;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // After "--" every argument is a file, "--help" included.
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
            // The next argument is taken whatever it is: "--output-folder --engine" sets the
            // folder to "--engine".
            outputFolder = arguments[++i];
        } else if (const QLatin1String prefix("--output-folder=");
                   !optionsEnded && a.startsWith(prefix)) {
            outputFolder = a.mid(prefix.size());
        } else if (!optionsEnded && a == QLatin1String("--engine")) {
            if (i + 1 >= arguments.size()) {
                err << "quillmarsh-reduce: --engine needs native, office or auto\n"
                    << commandLineUsage();
                return 2;
            }
            if (!takeEngine(arguments[++i])) {
                return 2;
            }
        } else if (const QLatin1String enginePrefix("--engine=");
                   !optionsEnded && a.startsWith(enginePrefix)) {
            if (!takeEngine(a.mid(enginePrefix.size()))) {
                return 2;
            }
        } else if (!optionsEnded && a.startsWith(u'-') && a.size() > 1) {
            err << "quillmarsh-reduce: unknown option " << escapedName(a) << "\n"
                << commandLineUsage();
            return 2;
        } else {
            files << a;
        }
    }
    if (files.isEmpty()) {
        err << "quillmarsh-reduce: no files given\n" << commandLineUsage();
        return 2;
    }
    // Checked on the path as given; stat resolves a relative one against the current folder.
    if (!isFolder(outputFolder)) {
        err << "quillmarsh-reduce: the output folder " << escapedName(outputFolder)
            << " does not exist\n";
        return 2;
    }
    outputFolder = absolutePath(outputFolder);
    // Checked before any workbook is reduced, with the rights this process really has.
    if (::faccessat(AT_FDCWD, fileNameBytes(outputFolder).constData(), W_OK | X_OK, AT_EACCESS) !=
        0) {
        err << "quillmarsh-reduce: the output folder " << escapedName(outputFolder)
            << " cannot be written: " << QString::fromLocal8Bit(std::strerror(errno)) << "\n";
        return 2;
    }
    // Made only after all usage checks, so a usage error starts nothing.
    const std::unique_ptr<SpreadsheetEngine> engine = makeEngine(choice);

    ProtectedFiles sources;
    const QList<PlannedFile> planned = planFiles(files, outputFolder, sources);
    int reduced = 0;
    int failed = 0;
    for (const PlannedFile& file : planned) {
        const FileResult r = reduceOne(file, *engine, sources);
        // The file that was in hand is dropped without a line.
        if (pendingTerminationSignal() != 0) {
            break;
        }
        out << escapedName(file.given) << '\t' << r.before << '\t' << r.after << '\t'
            << (r.error.isEmpty() ? escapedName(r.savedPath)
                                  : QStringLiteral("error: ") + escapedName(r.error))
            << '\n';
        // Each line is flushed before the next file's reduction starts.
        out.flush();
        // A format note is shown only for a file that was reduced.
        if (!r.formatNote.isEmpty() && r.error.isEmpty()) {
            err << "quillmarsh-reduce: " << escapedName(file.given) << ": "
                << escapedName(r.formatNote) << '\n';
        }
        for (const QString& left : r.sheetsLeft) {
            err << "quillmarsh-reduce: " << escapedName(file.given) << ": " << escapedName(left)
                << '\n';
        }
        err.flush();
        (r.error.isEmpty() ? reduced : failed)++;
    }
    // Also reached after an interruption, since the break only leaves the loop.
    forgetWorkingCopies(workingCopyFolder());
    if (pendingTerminationSignal() != 0) {
        // The file in hand when the signal came is not done: it counts as not started.
        out << "interrupted: " << reduced << " reduced, " << failed << " failed, "
            << planned.size() - reduced - failed << " not started\n";
        out.flush();
        // SIGINT, signal 2, gives status 130.
        return 128 + pendingTerminationSignal();
    }
    out << reduced << " reduced, " << failed << " failed\n";
    out.flush();
    // Refused files count as failed, so any refusal gives status 1.
    return failed == 0 ? 0 : 1;
}
