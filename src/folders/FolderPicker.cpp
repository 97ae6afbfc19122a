#include "folders/FolderPicker.h"

#include "shell/ShellDialogs.h"

QString BrowseForFolder(ShellDialogs& dialogs, QWidget* owner, const QString& prompt,
                        const QString& startFolder) {
    QString chosen = dialogs.browseForFolder(owner, prompt, startFolder);
    // Anything but an absolute path has no place in the file system.
    if (!chosen.startsWith(u'/')) {
        return QString();
    }
    while (chosen.size() > 1 && chosen.endsWith(u'/')) {
        chosen.chop(1);
    }
    return chosen;
}
