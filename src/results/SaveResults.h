#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ShellDialogs;

// "Save Results": copies working copy k to the output folder under the saved name of source k
// (the source's file name with "-reduced." in place of its last "."), replacing a file there
// but never a source or a working copy: those are refused as a failed copy.
// The output folder is read when saving starts and again for every file. A missing folder is
// refused with its own message; any other failing step is reported and saving goes on.
void SaveResults(ShellDialogs& dialogs, const std::function<QString()>& outputFolder,
                 const QStringList& sources, const QStringList& workingCopies,
                 const std::function<void()>& yield);

// The question when the output folder does not exist.
QString missingOutputFolderText();
