#pragma once

#include <sys/types.h>

#include <QList>
#include <QString>

// Files that a copy must never replace, known by device and inode rather than by name: another
// spelling of the path, a hard link or a symbolic link to one of them is the same file.
class ProtectedFiles {
  public:
    // Protects the file that path names and, when path is a symbolic link, the link itself.
    // A path that names nothing adds nothing.
    void add(const QString& path);

    // True when the directory entry at path (not what a link there points to) is protected.
    bool holdsEntry(const QString& path) const;

  private:
    struct Identity {
        dev_t device;
        ino_t inode;
        bool operator==(const Identity&) const = default;
    };
    QList<Identity> identities_;
};
