#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <filesystem>

// A small real folder tree in a temporary folder, built with the raw byte names the file
// system stores, so that names which are not valid UTF-8 can be made too.
class FolderTree {
  public:
    FolderTree() {
        QVERIFY(dir_.isValid());
        dir_.setAutoRemove(false);
    }
    // Removed by raw names: Qt's own removal cannot reach names that are not valid UTF-8.
    ~FolderTree() {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(nativeRoot().toStdString()), ignored);
    }
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    // The root folder, with a trailing "/".
    QString root() const { return dir_.path() + u'/'; }
    QByteArray nativeRoot() const { return QFile::encodeName(root()); }

    // Each path is relative to the root; parents are made as needed.
    void folder(const QByteArray& relative) const {
        QByteArray path = nativeRoot();
        for (const QByteArray& part : relative.split('/')) {
            path += part + '/';
            if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) {
                QFAIL(qPrintable("cannot make folder " + path));
            }
        }
    }
    void file(const QByteArray& relative, const QByteArray& content = "x") const {
        const int slash = relative.lastIndexOf('/');
        if (slash > 0) {
            folder(relative.left(slash));
        }
        const QByteArray native = nativeRoot() + relative;
        FILE* out = std::fopen(native.constData(), "wb");
        QVERIFY2(out != nullptr, native.constData());
        std::fwrite(content.constData(), 1, content.size(), out);
        std::fclose(out);
    }
    void link(const QByteArray& relative, const QByteArray& target) const {
        const QByteArray native = nativeRoot() + relative;
        QVERIFY2(::symlink(target.constData(), native.constData()) == 0, native.constData());
    }
    void chmod(const QByteArray& relative, mode_t mode) const {
        const QByteArray native = nativeRoot() + relative;
        QVERIFY2(::chmod(native.constData(), mode) == 0, native.constData());
    }

    // Absolute paths of relative folder paths, each with a trailing "/".
    QStringList folders(const QStringList& relative) const {
        QStringList paths;
        for (const QString& r : relative) {
            paths.append(r.isEmpty() ? root() : root() + r + u'/');
        }
        return paths;
    }

  private:
    QTemporaryDir dir_;
};
