#include "reduce/SavedName.h"

#include <QStringList>

#include "shell/DescribedError.h"

QString savedNameFor(const QString& sourcePath) {
    const QString fileName = sourcePath.mid(sourcePath.lastIndexOf(u'/') + 1);
    const qsizetype lastDot = fileName.lastIndexOf(u'.');
    if (lastDot < 0) {
        throw DescribedError(QStringLiteral("The file name \"%1\" has no extension, so it has no "
                                            "saved name.")
                                 .arg(fileName));
    }
    return fileName.left(lastDot) + QLatin1String("-reduced.") + fileName.mid(lastDot + 1);
}
