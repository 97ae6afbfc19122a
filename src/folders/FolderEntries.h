#pragma once

#include <QByteArray>
#include <QString>
#include <system_error>
#include <vector>

// One entry of a folder listing, named as the file system stores it.
struct FolderEntry {
    QByteArray name;
    bool isFolder = false;  // a folder, or a symbolic link that leads to one
};

// Orders names as an NTFS listing does: code by code after upper-casing each, so letter case
// does not count and "_" comes after the letters. Names that differ only in case keep their
// byte order, so the order is always the same.
bool NameComesBefore(const QByteArray& a, const QByteArray& b);

// The entries of a folder other than "." and "..", ordered by NameComesBefore. When reading
// fails, error holds the reason and the entries read before the failure are returned.
std::vector<FolderEntry> ReadFolderEntries(const QByteArray& folder, std::error_code& error);
