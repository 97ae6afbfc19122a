#include "cli/SourceFiles.h"

#include <QDir>

#include "cli/PathByBytes.h"
#include "folders/FileAttributes.h"
#include "folders/FileListing.h"
#include "folders/FilePresence.h"
#include "folders/FolderScan.h"
#include "folders/Wildcard.h"

namespace {

// A plain hidden file (hidden and archive, nothing else) stays out of a folder's files.
constexpr int kPlainHiddenFile = kAttributeHidden | kAttributeArchive;

bool matchesAny(const QString& name, const QStringList& patterns) {
    for (const QString& pattern : patterns) {
        if (MatchesWildcard(name, pattern)) {
            return true;
        }
    }
    return false;
}

void appendTree(QList<SourceFile>& files, const QString& argument, const QString& folder,
                const QStringList& patterns, ShellDialogs& dialogs) {
    QStringList folders{folder.endsWith(u'/') ? folder : folder + u'/'};
    GetSubDirectories2016(dialogs, folders, true);
    const QDir top(folder);
    const QString prefix = argument.endsWith(u'/') ? argument : argument + u'/';
    for (const QString& entry : std::as_const(folders)) {
        const QString directory = entry.chopped(1);
        for (const QString& name : ListFiles(directory, QStringLiteral("*"))) {
            // Owner lock files such as "~$Book1.xlsx" belong to a workbook open elsewhere.
            if (name.startsWith(u'~') || !matchesAny(name, patterns)) {
                continue;
            }
            const QString path = directory + u'/' + name;
            if (FileIsPresent(path) && FileAttributeValue(path) != kPlainHiddenFile) {
                files.append(SourceFile{prefix + top.relativeFilePath(path), path, {}, {}});
            }
        }
    }
}

}  // namespace

QList<SourceFile> sourceFilesFrom(const QStringList& arguments, bool recursive,
                                  const QStringList& extensions, ShellDialogs& dialogs) {
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    QList<SourceFile> files;
    for (const QString& argument : arguments) {
        const QString path = absolutePathOf(argument);
        if (!isFolderPath(path)) {
            files.append(SourceFile{argument, path, {}, {}});
        } else if (recursive) {
            appendTree(files, argument, path, patterns, dialogs);
        } else {
            files.append(
                SourceFile{argument,
                           path,
                           QStringLiteral("%1 is a folder; --recursive takes the workbooks in it.")
                               .arg(argument),
                           {}});
        }
    }
    return files;
}
