#include "shell/SharedUtilities.h"

#include <QCoreApplication>
#include <QDir>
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
    // A fresh home, or a desktop without icons, may have no desktop folder: the home folder
    // takes its place, so that "Save Results" has somewhere to go on first use.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!IsFolder(folder)) {
        folder = QDir::homePath();
    }
    if (folder.isEmpty()) {
        throw DescribedError(
            QStringLiteral("Neither the desktop folder nor the home folder "
                           "could be found."));
    }
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

bool ListContainsText(const QStringList& items, const QString& text) {
    return items.contains(text, Qt::CaseSensitive);
}
