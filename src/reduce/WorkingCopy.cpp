#include "reduce/WorkingCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "shell/DescribedError.h"

QString workingCopyFolder() {
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

QString workingCopyExtension(const QString& sourcePath) {
    return sourcePath.mid(sourcePath.lastIndexOf(u'.') + 1);
}

QString reserveWorkingCopy(const QString& folder, const QString& extension) {
    // Seeded once by the system: names are neither repeated nor guessable.
    QRandomGenerator* random = QRandomGenerator::global();
    constexpr int kAttempts = 1000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString name = QStringLiteral("tovrel");
        for (int d = 0; d < 8; ++d) {
            name += QChar(u'1' + random->bounded(9));
        }
        const QString path = folder + u'/' + name + u'.' + extension;
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            throw DescribedError(QStringLiteral("The working copy %1 could not be created: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    throw DescribedError(QStringLiteral("No free working-copy name was found in %1.").arg(folder));
}
