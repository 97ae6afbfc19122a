#pragma once

#include <QString>
#include <QStringList>

// The files named on the program's command line, as a file manager's "Open With" passes them:
// paths (absolute, or relative to the current folder) or file:// URIs.
struct StartFiles {
    // Absolute, tidied local paths, in the order given.
    QStringList paths;
    // Arguments that name no local file (a URI of another scheme or host), as given.
    QStringList refused;
};

StartFiles startFilesFrom(const QStringList& arguments, const QString& currentFolder);
