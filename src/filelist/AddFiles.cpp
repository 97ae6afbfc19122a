#include "filelist/AddFiles.h"

#include <QChar>
#include <QFileInfo>
#include <functional>
#include <utility>

#include "filelist/FileList.h"
#include "folders/FileAttributes.h"
#include "folders/FileListing.h"
#include "folders/FilePresence.h"
#include "folders/FolderPicker.h"
#include "folders/FolderScan.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/SettingsStore.h"
#include "shell/SharedUtilities.h"
#include "shell/ShellDialogs.h"
#include "widgets/WindowPointer.h"

namespace {

constexpr QChar kNul = QChar(0);
constexpr QChar kSeparator = u'/';

// A plain hidden file: hidden, archive and nothing else. Such files (an office's own temporary
// files, for instance) stay out of a scan; a hidden read-only one is taken.
constexpr int kPlainHiddenFile = kAttributeHidden | kAttributeArchive;

// The folders of an absolute path's parent, from the root down.
QStringList parentFolders(const QString& path) {
    QStringList parts = path.split(kSeparator, Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        parts.removeLast();
    }
    return parts;
}

// A numbered step of a handler when there is one, otherwise the plain work, whose failure then
// reaches the caller.
void runStep(StepRunner* run, int number, const std::function<void()>& body) {
    if (run != nullptr) {
        run->step(number, body);
    } else {
        body();
    }
}

// The rows for the dialog's answer (steps 110 to 132 of "Add Excel File(s)"): one file as it
// stands, several as their folder, "/" and name, tidied.
void appendChosenFiles(FileList& list, const QString& chosen, StepRunner& run) {
    if (run.test(110, [&] { return chosen.isEmpty(); })) {
        return;
    }

    QStringList parts;
    run.step(112, [&] { parts = chosen.split(kNul); });
    if (run.test(114, [&] { return parts.size() == 1; })) {
        run.step(116, [&] { list.append(parts.at(0)); });
        return;
    }

    QString folder;
    run.step(120, [&] { folder = parts.at(0); });
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString path;
        run.step(128, [&] { path = folder + kSeparator + parts.at(i); });
        // The root comes back as "/", which joining doubles.
        run.step(130, [&] { path = NormalizeBackslashes(path); });
        run.step(132, [&] { list.append(path); });
    }
}

}  // namespace

QString addFilesTitle() {
    return QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
}

QString excelFilesFilter() {
    // Excel's files come first and are chosen when the dialog opens; the program also reduces
    // OpenDocument spreadsheets, and whatever else the office reads, by name or by "All files".
    return QStringLiteral("Excel Files (*.xl*);;Spreadsheets (*.xl* *.ods *.ots);;All files (*)");
}

QString tooManyFilesText() {
    return QStringLiteral(
        "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" "
        "button.");
}

QString extensionPromptText() {
    return QStringLiteral(
        "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all "
        "doc files, etc.)");
}

QString selectFolderTitle() { return QStringLiteral("Please select folder:"); }

QString SelectionText(const QStringList& paths) {
    if (paths.size() <= 1) {
        return paths.value(0);
    }
    // Usually all files come from the folder the dialog shows; a dialog that also offers
    // recent files or search results can mix folders, so the common part is worked out.
    QStringList common = parentFolders(paths.first());
    for (const QString& path : paths) {
        const QStringList folders = parentFolders(path);
        qsizetype shared = 0;
        while (shared < common.size() && shared < folders.size() &&
               common.at(shared) == folders.at(shared)) {
            ++shared;
        }
        common.resize(shared);
    }

    QStringList parts{kSeparator + common.join(kSeparator)};
    for (const QString& path : paths) {
        const QStringList names = path.split(kSeparator, Qt::SkipEmptyParts);
        parts.append(names.mid(common.size()).join(kSeparator));
    }
    return parts.join(kNul);
}

void AddExcelFiles(FileList& list, ShellDialogs& dialogs, QWidget* owner) {
    StepRunner run(dialogs, errortag::kForm1AddFiles);

    // Steps 100 to 106 prepare the dialog: no file name, multiple selection, title, filter.
    QString chosen;
    bool tooMany = false;
    run.step(108, [&] {
        chosen = SelectionText(dialogs.openFileNames(owner, addFilesTitle(), excelFilesFilter()));
        tooMany = chosen.size() > kMaxSelectionLength;
    });
    if (tooMany) {
        run.step(108, [&] {
            dialogs.messageBox(tooManyFilesText(), MessageButtons::Ok, MessageIcon::None);
        });
        return;
    }
    appendChosenFiles(list, chosen, run);
}

QStringList checkChosenFiles(ShellDialogs& dialogs, const QStringList& paths) {
    QStringList files;
    QStringList refused;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            refused << path + QStringLiteral(": file not found");
        } else if (info.isDir()) {
            refused << path + QStringLiteral(": a folder, not a file");
        } else {
            files << path;
        }
    }
    if (!refused.isEmpty()) {
        dialogs.messageBox(
            QStringLiteral("These were not added to the list:\r\r") + refused.join(u'\r'),
            MessageButtons::Ok, MessageIcon::Exclamation);
    }
    return files;
}

void AddChosenFiles(FileList& list, ShellDialogs& dialogs, const QStringList& paths) {
    StepRunner run(dialogs, errortag::kForm1AddFiles);
    QString chosen;
    run.step(108, [&] { chosen = SelectionText(paths); });
    appendChosenFiles(list, chosen, run);
}

void AddAllFilesInFolder(FileList& list, ShellDialogs& dialogs, SettingsStore& settings,
                         WindowPointer& pointer, QWidget* owner) {
    StepRunner run(dialogs, errortag::kForm1AddFolder);

    QString extension;
    run.step(100, [&] {
        extension =
            dialogs.inputBox(extensionPromptText(), QString(), settings.read(Setting::Extension));
    });
    if (run.test(102, [&] { return extension.isEmpty(); })) {
        return;
    }
    // Stored before the folder is chosen, so that it stays even when the picker is cancelled.
    run.step(104, [&] { settings.write(Setting::Extension, extension); });

    QString folder;
    run.step(106, [&] {
        folder = BrowseForFolder(dialogs, owner, selectFolderTitle(),
                                 settings.read(Setting::LastFolder));
    });
    if (run.test(108, [&] { return folder.isEmpty(); })) {
        return;
    }
    QString lastFolder;
    run.step(333, [&] { lastFolder = folder; });
    run.step(334, [&] { settings.write(Setting::LastFolder, lastFolder); });

    run.step(110, [&] { pointer.set(kPointerHourglass); });
    // No check of the answer: "*" gives "*.*", "xlsx" gives "*.xlsx", "xl*" gives "*.xl*".
    AddFolderTree(list, dialogs, folder, QStringLiteral("*.") + extension, &run);
    run.step(132, [&] { pointer.set(kPointerDefault); });
}

void AddFolderTree(FileList& list, ShellDialogs& dialogs, const QString& folder,
                   const QString& pattern, StepRunner* run) {
    QStringList folders;
    runStep(run, 112, [&] {
        // Folder lists end with one "/"; the root and dropped folders may have it already.
        folders = {folder.endsWith(kSeparator) ? folder : folder + kSeparator};
    });
    runStep(run, 114, [&] { GetSubDirectories2016(dialogs, folders, true); });

    for (const QString& entry : std::as_const(folders)) {
        QString directory;
        runStep(run, 118, [&] { directory = entry.chopped(1); });
        QStringList names;
        runStep(run, 120, [&] { names = ListFiles(directory, pattern); });
        for (const QString& name : std::as_const(names)) {
            // Owner lock files such as "~$Book1.xlsx" belong to a workbook open elsewhere.
            if (name.startsWith(u'~')) {
                continue;
            }
            QString path;
            runStep(run, 126, [&] { path = directory + kSeparator + name; });
            runStep(run, 128, [&] {
                if (FileIsPresent(path) && FileAttributeValue(path) != kPlainHiddenFile) {
                    list.append(NormalizeBackslashes(path));
                }
            });
        }
    }
}
