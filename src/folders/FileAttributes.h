#pragma once

#include <QString>

// Attribute bits of a file or folder, with the values Windows gives them. On Linux: directory
// for a folder, archive for every regular file, hidden for a name that starts with ".",
// read-only when nobody may write to it, reparse point for a symbolic link; system never.
enum FileAttribute : int {
    kAttributeReadOnly = 1,
    kAttributeHidden = 2,
    kAttributeSystem = 4,
    kAttributeDirectory = 16,
    kAttributeArchive = 32,
    kAttributeReparsePoint = 1024,
};

// The attribute value of the entry at path (a symbolic link reports its target's kind and
// mode plus the reparse point bit); -1 when it cannot be read, with the errno value in
// *errorCode when that is given. A trailing "/" is ignored.
int FileAttributeValue(const QString& path, int* errorCode = nullptr);
