/*
 * Records device and inode pairs for protected paths and compares a directory entry's pair against
 * them.
 */
#include "shell/ProtectedFiles.h"

#include <sys/stat.h>

#include "shell/FileNameBytes.h"

void ProtectedFiles::add(const QString& path) {
    const QByteArray native = fileNameBytes(path);
    struct stat st {};
    // stat gives the file that a link points to, lstat the link itself; for a plain file both give
    // the same pair, which is then stored twice.
    if (::stat(native.constData(), &st) == 0) {
        identities_.append({st.st_dev, st.st_ino});
    }
    if (::lstat(native.constData(), &st) == 0) {
        identities_.append({st.st_dev, st.st_ino});
    }
}

bool ProtectedFiles::holdsEntry(const QString& path) const {
    struct stat st {};
    if (::lstat(fileNameBytes(path).constData(), &st) != 0) {
        return false;
    }
    return identities_.contains(Identity{st.st_dev, st.st_ino});
}
