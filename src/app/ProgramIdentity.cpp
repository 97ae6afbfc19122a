#include "app/ProgramIdentity.h"

#include <QGuiApplication>

#include "shell/ProductSettings.h"

void setProgramIdentity() {
    // Fixed rather than taken from the executable's name, which a link may change.
    QCoreApplication::setApplicationName(QStringLiteral("quillmarsh"));
    QCoreApplication::setApplicationVersion(QLatin1String(kProductVersion));
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopFileId));
}
