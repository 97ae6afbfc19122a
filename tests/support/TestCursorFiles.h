#pragma once

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QtEndian>

// Small pointer files for tests, written through Qt's icon writer.

// A 32 x 32 icon file; returns false when it could not be written.
inline bool writeIconFile(const QString& path) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    QImageWriter writer(path, "ico");
    return writer.write(image);
}

// A 32 x 32 cursor file with the given hot spot: an icon file whose header says "cursor" and
// whose directory entry carries the hot spot.
inline bool writeCursorFile(const QString& path, int hotX, int hotY) {
    if (!writeIconFile(path)) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return false;
    }
    QByteArray data = file.readAll();
    auto* bytes = reinterpret_cast<uchar*>(data.data());
    qToLittleEndian<quint16>(2, bytes + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(hotX), bytes + 6 + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(hotY), bytes + 6 + 6);
    file.seek(0);
    return file.write(data) == data.size();
}
