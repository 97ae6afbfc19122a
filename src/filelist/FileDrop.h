#pragma once

#include <QStringList>
#include <Qt>

class FileList;
class QDropEvent;
class QMimeData;
class ShellDialogs;

// The local paths that dragged data carries, in order; empty unless it is a list of files
// (URLs, every one of them a local file).
QStringList DraggedLocalPaths(const QMimeData* data);

// How the list takes dropped files: it only reads their names, so as a copy, or as a link when
// the source offers no copy. A move would let the source remove the originals, so a source
// that offers nothing else is refused (IgnoreAction).
Qt::DropAction FileDropAction(Qt::DropActions offered);

// Accepts a drag or drop of local files with FileDropAction, and refuses anything else.
// Returns whether it was accepted.
bool AcceptFileDrag(QDropEvent* event);

// Adds dropped paths in order: a folder as its whole tree with every file name ("*.*"), under
// the same rules as "Add All Excel File(s) In Folder"; anything else as a row exactly as given,
// without any check. A path whose handling fails is left out and the others are still added.
void AddDroppedPaths(FileList& list, ShellDialogs& dialogs, const QStringList& paths);
