/*
 * Answers questions about a path with stat and getcwd on the name's own bytes, converting between
 * QString and bytes through fileNameBytes and fileNameFromBytes. absolutePathOf joins a relative
 * path to the current folder before QDir::cleanPath.
 */
#include "cli/PathByBytes.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "shell/FileNameBytes.h"

namespace {

bool statOf(const QString& path, struct stat& st) {
    return ::stat(fileNameBytes(path).constData(), &st) == 0;
}

// The current folder, by its own bytes (QDir::currentPath() cannot keep bytes that are not
// UTF-8).
QString currentFolder() {
    char buffer[PATH_MAX];
    // A failed getcwd falls back to QDir::currentPath(), which cannot keep bytes that are not
    // UTF-8.
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
        return QDir::currentPath();
    }
    return fileNameFromBytes(QByteArray(buffer));
}

}  // namespace

bool isFolderPath(const QString& path) {
    struct stat st {};
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFilePath(const QString& path) {
    struct stat st {};
    return statOf(path, st) && S_ISREG(st.st_mode);
}

QString absolutePathOf(const QString& path) {
    return QDir::cleanPath(path.startsWith(u'/') ? path : currentFolder() + u'/' + path);
}
