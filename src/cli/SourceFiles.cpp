#include "cli/SourceFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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

// True when folder is the canonical path outer or lies below it, however folder is spelt.
bool isWithin(const QString& folder, const QString& outer) {
    if (outer.isEmpty()) return false;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical == outer || canonical.startsWith(outer + u'/');
}

// "NAME-reduced.EXT" when names holds "NAME.EXT".
bool isEarlierResult(const QString& name, const QSet<QString>& names) {
    static const QRegularExpression result(QStringLiteral("^(.*)-reduced(\\.[^.]*)$"));
    const QRegularExpressionMatch m = result.match(name);
    return m.hasMatch() && names.contains(m.captured(1) + m.captured(2));
}

void appendTree(QList<SourceFile>& files, const QString& argument, const QString& folder,
                const QStringList& patterns, ShellDialogs& dialogs,
                const QString& resultsCanonical) {
    QStringList folders{folder.endsWith(u'/') ? folder : folder + u'/'};
    GetSubDirectories2016(dialogs, folders, true);
    const QDir top(folder);
    const QString prefix = argument.endsWith(u'/') ? argument : argument + u'/';
    // Only a results folder inside the tree is left out; results beside their sources (the
    // tree itself, or a folder above it) are left out by name.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString leftOut = !resultsCanonical.isEmpty() && resultsCanonical.startsWith(root + u'/')
                                ? resultsCanonical
                                : QString();
    for (const QString& entry : std::as_const(folders)) {
        const QString directory = entry.chopped(1);
        if (isWithin(directory, leftOut)) {
            continue;
        }
        QStringList taken;
        for (const QString& name : ListFiles(directory, QStringLiteral("*"))) {
            // Owner lock files such as "~$Book1.xlsx" belong to a workbook open elsewhere.
            if (name.startsWith(u'~') || !matchesAny(name, patterns)) {
                continue;
            }
            const QString path = directory + u'/' + name;
            if (FileIsPresent(path) && FileAttributeValue(path) != kPlainHiddenFile) {
                taken.append(name);
            }
        }
        const QSet<QString> names(taken.cbegin(), taken.cend());
        for (const QString& name : std::as_const(taken)) {
            if (isEarlierResult(name, names)) continue;
            const QString path = directory + u'/' + name;
            files.append(SourceFile{prefix + top.relativeFilePath(path), path, {}, {}});
        }
    }
}

}  // namespace

QList<SourceFile> sourceFilesFrom(const QStringList& arguments, bool recursive,
                                  const QStringList& extensions, ShellDialogs& dialogs,
                                  const QString& resultsFolder) {
    const QString resultsCanonical =
        resultsFolder.isEmpty() ? QString() : QFileInfo(resultsFolder).canonicalFilePath();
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
            appendTree(files, argument, path, patterns, dialogs, resultsCanonical);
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
