#include "widgets/CursorFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include "shell/DescribedError.h"

namespace {

// The file starts with a six-byte header (reserved 0, type 1 for an icon or 2 for a cursor,
// image count) followed by one sixteen-byte entry per image; in a cursor's entry the two words
// at offsets 4 and 6 are the hot spot's x and y.
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr quint16 kTypeCursor = 2;

struct HotSpot {
    bool fromFile = false;
    int x = 0;
    int y = 0;
};

HotSpot hotSpotOf(const QByteArray& data) {
    HotSpot spot;
    if (data.size() < kHeaderSize + kEntrySize) {
        return spot;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint16 type = qFromLittleEndian<quint16>(bytes + 2);
    const quint16 count = qFromLittleEndian<quint16>(bytes + 4);
    if (type != kTypeCursor || count == 0) {
        return spot;
    }
    spot.fromFile = true;
    spot.x = qFromLittleEndian<quint16>(bytes + kHeaderSize + 4);
    spot.y = qFromLittleEndian<quint16>(bytes + kHeaderSize + 6);
    return spot;
}

}  // namespace

QCursor LoadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DescribedError(
            QStringLiteral("%1 could not be opened: %2").arg(path, file.errorString()));
    }
    const QByteArray data = file.readAll();

    // Qt's icon reader takes cursor files as well; it is named so that an upper-case or missing
    // suffix does not matter.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull()) {
        throw DescribedError(QStringLiteral("%1 is not a valid cursor or icon file: %2")
                                 .arg(path, reader.errorString()));
    }

    const HotSpot spot = hotSpotOf(data);
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (spot.fromFile) {
        return QCursor(pixmap, qMin(spot.x, image.width() - 1), qMin(spot.y, image.height() - 1));
    }
    return QCursor(pixmap, image.width() / 2, image.height() / 2);
}
