/*
 * Turns files dragged onto the list into rows. AcceptFileDrag takes a drag only when
 * DraggedLocalPaths finds local files and FileDropAction finds an action it allows.
 * AddDroppedPaths then expands each dropped folder through AddFolderTree and adds any other path
 * as it is.
 */
#include "filelist/FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <exception>

#include "filelist/AddFiles.h"
#include "filelist/FileList.h"
#include "folders/FileAttributes.h"

namespace {

bool isFolder(const QString& path) {
    // Any negative value makes the path count as not a folder, so it is added as a plain row.
    const int attributes = FileAttributeValue(path);
    return attributes >= 0 && (attributes & kAttributeDirectory) != 0;
}

}  // namespace

QStringList DraggedLocalPaths(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // A single URL that is not a local file empties the whole answer, so a drag that mixes
        // files with web links is refused entirely.
        if (path.isEmpty()) {
            return {};
        }
        paths.append(path);
    }
    return paths;
}

Qt::DropAction FileDropAction(Qt::DropActions offered) {
    if (offered.testFlag(Qt::CopyAction)) {
        return Qt::CopyAction;
    }
    if (offered.testFlag(Qt::LinkAction)) {
        return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

bool AcceptFileDrag(QDropEvent* event) {
    const Qt::DropAction action = DraggedLocalPaths(event->mimeData()).isEmpty()
                                      ? Qt::IgnoreAction
                                      : FileDropAction(event->possibleActions());
    if (action == Qt::IgnoreAction) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

void AddDroppedPaths(FileList& list, ShellDialogs& dialogs, const QStringList& paths) {
    for (const QString& path : paths) {
        try {
            if (isFolder(path)) {
                // No StepRunner is passed, so a failure inside the tree scan throws to the catch
                // below, and rows already appended stay.
                AddFolderTree(list, dialogs, path, QStringLiteral("*.*"));
            } else {
                list.append(path);
            }
        } catch (const std::exception&) {
            // A drop has no error report: the rows added so far stay, and the next path goes on.
        }
    }
}
