/*
 * Builds a Windows-style attribute value from lstat of the entry and, for a symbolic link, stat of
 * its target. The result is a sum of FileAttribute bits, or -1 when the entry cannot be read.
 */
#include "folders/FileAttributes.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>

int FileAttributeValue(const QString& path, int* errorCode) {
    QByteArray native = QFile::encodeName(path);
    // Without the slash lstat sees a link itself instead of the folder it leads to.
    while (native.size() > 1 && native.endsWith('/')) {
        native.chop(1);
    }
    struct stat link {};
    // An empty path is reported as ENOENT without calling lstat.
    if (native.isEmpty() || ::lstat(native.constData(), &link) != 0) {
        if (errorCode != nullptr) {
            *errorCode = native.isEmpty() ? ENOENT : errno;
        }
        return -1;
    }

    int value = 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        value |= kAttributeReparsePoint;
        // A dangling link keeps only its own attributes.
        if (::stat(native.constData(), &target) != 0) {
            target = link;
        }
    }
    if (S_ISDIR(target.st_mode)) {
        value |= kAttributeDirectory;
    } else if (S_ISREG(target.st_mode)) {
        value |= kAttributeArchive;
    }
    // Read-only holds when no one has a write bit: mode 0444 gives it, 0644 does not. Only a
    // dangling link is still S_ISLNK here, and it never counts as read-only.
    if (!S_ISLNK(target.st_mode) && (target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        value |= kAttributeReadOnly;
    }
    // The name is the part after the last "/", e.g. ".cfg" from "/a/.cfg", which is hidden.
    const QByteArray name = native.mid(native.lastIndexOf('/') + 1);
    if (name.startsWith('.') && name != "." && name != "..") {
        value |= kAttributeHidden;
    }
    return value;
}
