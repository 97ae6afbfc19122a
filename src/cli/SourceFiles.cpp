#include "cli/SourceFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <set>

#include "cli/PathByBytes.h"
#include "folders/FolderEntries.h"
#include "folders/Wildcard.h"
#include "shell/FileNameBytes.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

bool matchesAny(const QString& name, const QStringList& patterns) {
    for (const QString& pattern : patterns) {
        if (MatchesWildcard(name, pattern)) {
            return true;
        }
    }
    return false;
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Device and inode of the folder at path (following links); nullopt when it cannot be asked.
std::optional<FolderId> folderId(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(fileNameBytes(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return FolderId{st.st_dev, st.st_ino};
}

// A name starting with "." on a regular file that may be written (no link, not read-only): the
// plain hidden file that folders leave out.
bool isPlainHiddenFile(const QString& name, const QString& path) {
    struct stat st {};
    return name.startsWith(u'.') && ::lstat(fileNameBytes(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Why a file found in a folder cannot be reduced; empty when it can be read.
QString unreadable(const QString& path) {
    const QByteArray bytes = fileNameBytes(path);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0) {
        return systemError(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return QStringLiteral("it is not a regular file");
    }
    // Only regular files are opened: opening a device or a pipe can block or have effects.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return systemError(errno);
    }
    ::close(fd);
    return {};
}

// "NAME-reduced.EXT" when names holds "NAME.EXT".
bool isEarlierResult(const QString& name, const QSet<QString>& names) {
    static const QRegularExpression result(QStringLiteral("^(.*)-reduced(\\.[^.]*)$"));
    const QRegularExpressionMatch m = result.match(name);
    return m.hasMatch() && names.contains(m.captured(1) + m.captured(2));
}

// The tree below folder, folder by folder, level by level: the folder's own files, then those
// of its subfolders, then theirs. Names are read by their bytes, whatever they are. A folder is
// entered once however many links lead to it; leftOut is not entered at all. A folder or file
// that cannot be read is appended with the reason, so that it is reported and counts as failed.
void appendTree(QList<SourceFile>& files, const QString& argument, const QString& folder,
                const QStringList& patterns, const std::optional<FolderId>& leftOut) {
    const QString prefix = argument.endsWith(u'/') ? argument : argument + u'/';
    const QString root = folder.endsWith(u'/') ? folder.chopped(1) : folder;
    std::set<FolderId> entered;
    if (const auto id = folderId(root)) {
        entered.insert(*id);
    }
    std::deque<QString> folders{QString()};  // below the root, each ending with "/"
    while (!folders.empty()) {
        const QString below = folders.front();
        folders.pop_front();
        const QString directory = root + u'/' + below;
        std::error_code error;
        const std::vector<FolderEntry> entries = ReadFolderEntries(fileNameBytes(directory), error);
        if (error) {
            const QString shown = prefix + below;
            files.append(SourceFile{shown,
                                    directory,
                                    QStringLiteral("The folder %1 could not be read: %2")
                                        .arg(shown, QString::fromStdString(error.message())),
                                    {}});
        }
        QStringList taken;
        for (const FolderEntry& entry : entries) {
            const QString name = fileNameFromBytes(entry.name);
            const QString path = directory + name;
            if (entry.isFolder) {
                const std::optional<FolderId> id = folderId(path);
                if (id && id != leftOut && entered.insert(*id).second) {
                    folders.push_back(below + name + u'/');
                }
                continue;
            }
            // Owner lock files such as "~$Book1.xlsx" belong to a workbook open elsewhere.
            if (!name.startsWith(u'~') && matchesAny(name, patterns) &&
                !isPlainHiddenFile(name, path)) {
                taken.append(name);
            }
        }
        const QSet<QString> names(taken.cbegin(), taken.cend());
        for (const QString& name : std::as_const(taken)) {
            if (isEarlierResult(name, names)) continue;
            const QString shown = prefix + below + name;
            const QString why = unreadable(directory + name);
            files.append(SourceFile{
                shown,
                directory + name,
                why.isEmpty() ? QString()
                              : QStringLiteral("%1 could not be read: %2").arg(shown, why),
                {}});
        }
    }
}

}  // namespace

QList<SourceFile> sourceFilesFrom(const QStringList& arguments, bool recursive,
                                  const QStringList& extensions, const QString& resultsFolder) {
    const std::optional<FolderId> resultsId = folderId(resultsFolder);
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
            appendTree(files, argument, path, patterns, resultsId);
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
