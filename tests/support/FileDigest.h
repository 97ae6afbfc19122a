#pragma once

#include <QCryptographicHash>
#include <QFile>

// A file's content as one hash, to show it was not written; empty when it cannot be read.
inline QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}
