/*
 * Lists the matching regular files of a folder in three steps. ReadFolderEntries reads the
 * entries, MatchesWildcard filters the names, and FileIsPresent confirms each one.
 */
#include "folders/FileListing.h"

#include <QFile>

#include "folders/FilePresence.h"
#include "folders/FolderEntries.h"
#include "folders/Wildcard.h"

QStringList ListFiles(const QString& folder, const QString& pattern) {
    QString prefix = folder;
    if (!prefix.endsWith(u'/')) {
        prefix += u'/';
    }
    std::error_code error;
    // The read error is not looked at: whatever entries were read before a failure, or none, are
    // still used.
    const std::vector<FolderEntry> entries = ReadFolderEntries(QFile::encodeName(prefix), error);

    QStringList names;
    for (const FolderEntry& entry : entries) {
        const QString name = QFile::decodeName(entry.name);
        // A name that is not valid UTF-8 comes back altered and would name another file.
        if (QFile::encodeName(name) != entry.name) {
            continue;
        }
        if (MatchesWildcard(name, pattern) && FileIsPresent(prefix + name)) {
            names.append(name);
        }
    }
    return names;
}
