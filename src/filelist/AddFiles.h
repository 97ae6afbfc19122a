#pragma once

#include <QString>
#include <QStringList>

class FileList;
class QWidget;
class SettingsStore;
class ShellDialogs;
class StepRunner;
class WindowPointer;

// The open-file dialog of "Add Excel File(s)": its title and its filters, in Qt's form
// ("name (patterns);;name (patterns)"), the first one chosen.
QString addFilesTitle();
QString excelFilesFilter();

// The message shown when the chosen files do not fit the dialog's answer.
QString tooManyFilesText();

// The extension prompt of "Add All Excel File(s) In Folder" and the folder picker's title.
QString extensionPromptText();
QString selectFolderTitle();

// The longest answer the open-file dialog hands over, in characters; a longer one means that
// too many files were chosen.
inline constexpr qsizetype kMaxSelectionLength = 30000;

// The open-file dialog's answer as one text: nothing for none, the path itself for one file,
// and for several the folder that holds them (no trailing "/" unless it is the root) followed by
// each file's name there, all separated by NUL characters. Files that lie in different folders
// are named from the deepest folder that holds them all. The paths are absolute.
QString SelectionText(const QStringList& paths);

// "Add Excel File(s)": lets the user choose files in the open-file dialog, modal to owner, and
// appends one row per chosen file: a single file exactly as the dialog names it, several as
// their folder, "/" and name, tidied by NormalizeBackslashes. A choice too long for the dialog's
// answer shows the too-many-files message and adds nothing. Failing steps are reported with the
// handler's location tag, and the handler goes on.
void AddExcelFiles(FileList& list, ShellDialogs& dialogs, QWidget* owner);

// Appends rows for files chosen elsewhere (absolute paths; the files the program is started
// with) exactly as "Add Excel File(s)" appends the same choice from its dialog, with the same
// step numbers and error report. The dialog's size limit does not apply.
void AddChosenFiles(FileList& list, ShellDialogs& dialogs, const QStringList& paths);

// The open-file dialog of "Add Excel File(s)" hands over only files that exist: of files chosen
// elsewhere, those that do, in order. The others (nothing there, or a folder) are named in one
// message box, so that a run never meets them.
QStringList checkChosenFiles(ShellDialogs& dialogs, const QStringList& paths);

// "Add All Excel File(s) In Folder": asks for an extension (proposing the stored one) and
// stores a non-empty answer at once, lets the user pick a folder (starting at the last one)
// and stores it, then adds the files of the whole tree whose names match "*." and the answer as
// typed. The window shows the hourglass, its busy mark, while the tree is scanned and the arrow
// afterwards, also after a failure. An empty answer or a cancelled picker ends it quietly.
void AddAllFilesInFolder(FileList& list, ShellDialogs& dialogs, SettingsStore& settings,
                         WindowPointer& pointer, QWidget* owner);

// Appends the files of folder and of every folder below it, folder by folder (the folder's own
// files first, then those one level down, and so on) and by name inside a folder. A file is
// taken when its name matches pattern, does not begin with "~", it can be opened, and it is not
// a plain hidden file (attribute value exactly hidden plus archive); rows are folder, "/" and
// name, tidied by NormalizeBackslashes. Folders that cannot be read are left out quietly.
//
// With run, the steps carry the numbers of the "Add All" handler and failures are reported
// through it; without, a failure reaches the caller, and rows added before it stay.
void AddFolderTree(FileList& list, ShellDialogs& dialogs, const QString& folder,
                   const QString& pattern, StepRunner* run = nullptr);
