#include "shell/SharedUtilities.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "shell/DescribedError.h"

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString FileNameOnly(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString NormalizeBackslashes(const QString& path) {
    static const QString doubled = QStringLiteral("//");
    static const QString single = QStringLiteral("/");
    if (!path.startsWith(u'/')) {
        // QString::replace does not look at replaced text again: "///" becomes "//".
        return QString(path).replace(doubled, single);
    }
    // Linux paths have no network prefix to keep: any run of leading separators is the root.
    qsizetype first = 1;
    while (first < path.size() && path.at(first) == u'/') {
        ++first;
    }
    return single + path.mid(first).replace(doubled, single);
}

void ForceDeleteFile(const QString& path) {
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    if (!file.remove()) {
        throw DescribedError(
            QStringLiteral("%1 could not be deleted: %2").arg(path, file.errorString()));
    }
}

void DeleteWorkingFile(const QString& path) {
    QCoreApplication::processEvents();
    if (path.isEmpty()) {
        return;
    }
    // QFile removes exactly this path; "*" or "?" in it match nothing but themselves.
    if (QFile::remove(path)) {
        return;
    }
    try {
        ForceDeleteFile(path);
    } catch (const std::exception&) {
        // A working copy that cannot be removed stays behind; the user is not told.
    }
}

QString GetDesktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty()) {
        throw DescribedError(QStringLiteral("The desktop folder could not be found."));
    }
    return desktop + u'/';
}

bool ListContainsText(const QStringList& items, const QString& text) {
    return items.contains(text, Qt::CaseSensitive);
}
