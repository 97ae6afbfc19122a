/*
 * Uses the installed data folder when it exists relative to the program folder, and the program
 * folder otherwise.
 */
#include "shell/ResourceFolder.h"

#include <QDir>
#include <QFileInfo>

#include "shell/ProductSettings.h"

QString resourceFolder(const QString& programFolder) {
    const QString installed =
        QDir::cleanPath(programFolder + u'/' + QLatin1String(kDataFolderFromProgram));
    return QFileInfo(installed).isDir() ? installed : programFolder;
}
