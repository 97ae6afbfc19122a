#include "shell/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "shell/DescribedError.h"

void copyFileReplacing(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw DescribedError(
            QStringLiteral("%1 could not be read: %2").arg(source, in.errorString()));
    }
    const QFileInfo target(destination);
    if (target.isDir()) {
        throw DescribedError(QStringLiteral("%1 is a folder, not a file path.").arg(destination));
    }
    // A file without any write permission is read-only even for a user who could still write it
    // (root would).
    constexpr QFile::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & kAnyWrite))) {
        throw DescribedError(QStringLiteral("%1 is read-only.").arg(destination));
    }
    QSaveFile out(destination);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) {
        throw DescribedError(
            QStringLiteral("%1 could not be written: %2").arg(destination, out.errorString()));
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            throw DescribedError(
                QStringLiteral("%1 could not be read: %2").arg(source, in.errorString()));
        }
        if (n == 0) {
            break;
        }
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit()) {
        throw DescribedError(
            QStringLiteral("%1 could not be written: %2").arg(destination, out.errorString()));
    }
}
