#pragma once

#include <QStringList>

class ShellDialogs;

// Appends to folders every folder below the folders it holds, level by level: first all
// subfolders of the listed folders, then all of theirs, and so on (only the first level when
// recurse is false). Entries end with "/"; subfolders of one folder come in directory order.
//
// Subfolders whose names hold unsafe characters (HasUnsafeChars) are skipped with their whole
// tree. A folder is entered at most once per call, however many paths lead to it, so a
// symbolic link back to an enclosing folder is listed but not entered again.
//
// A folder that denies listing or is gone when listed is removed from folders (its first
// entry with exactly that text); other listing failures just end the work on that folder.
// Failures before the first listing and after the scan itself are shown in the error report
// box through dialogs, and the scan goes on. Nothing is thrown. The event loop runs between
// folders, so the window stays alive during a long scan.
void GetSubDirectories2016(ShellDialogs& dialogs, QStringList& folders, bool recurse);
