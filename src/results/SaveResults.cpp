/*
 * Copies each working copy into the output folder under its source's saved name, one numbered step
 * per action under the save-results error tag. The folder check comes first; after that, every
 * file's copy is guarded by a set of protected files so no source or working copy is overwritten.
 * Events are let run before each file, and "Done." is shown once all files have been tried.
 */
#include "results/SaveResults.h"

#include "reduce/SavedName.h"
#include "shell/DescribedError.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/FileCopy.h"
#include "shell/ProtectedFiles.h"
#include "shell/SharedUtilities.h"
#include "shell/ShellDialogs.h"

QString missingOutputFolderText() {
    return QStringLiteral("Folder does not exist. Please select another folder.");
}

void SaveResults(ShellDialogs& dialogs, const std::function<QString()>& outputFolder,
                 const QStringList& sources, const QStringList& workingCopies,
                 const std::function<void()>& yield) {
    StepRunner run(dialogs, errortag::kForm2SaveResults);
    // When the folder is missing, only its message is shown and nothing is copied.
    if (run.test(106, [&] { return !IsFolder(outputFolder()); })) {
        run.step(136, [&] {
            dialogs.messageBox(missingOutputFolderText(), MessageButtons::Ok, MessageIcon::None);
        });
        return;
    }
    // Known by device and inode: a source reached under another name is still a source.
    ProtectedFiles keep;
    // Every source and working copy is protected, so copyFileReplacing refuses a destination that
    // is any of them.
    for (const QString& path : sources + workingCopies) {
        keep.add(path);
    }
    const qsizetype n = sources.size();
    for (qsizetype k = 0; k < n; ++k) {
        QString fileName;
        QString savedName;
        QString destination;
        run.step(108, [&] { yield(); });
        run.step(112, [&] { fileName = FileNameOnly(sources.at(k)); });
        // A name without "." has no saved name; its copy then targets the folder and fails too.
        run.step(126, [&] { savedName = savedNameFor(fileName); });
        run.step(128, [&] { destination = outputFolder() + u'/' + savedName; });
        run.step(130, [&] {
            // A source with no working copy at the same index fails its own step rather than
            // reading past the list.
            if (k >= workingCopies.size()) {
                throw DescribedError(
                    QStringLiteral("No working copy belongs to %1.").arg(sources.at(k)));
            }
            copyFileReplacing(workingCopies.at(k), destination, keep);
        });
    }
    run.step(134, [&] {
        dialogs.messageBox(QStringLiteral("Done."), MessageButtons::Ok, MessageIcon::None);
    });
}
