/*
 * Decodes the name strictly as UTF-8. It rejects the name on any decoding error or on any C0 or C1
 * control code point.
 */
#include "folders/UnsafeNames.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

bool HasUnsafeChars(const QByteArray& name) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(name);
    if (decoder.hasError()) {
        return true;
    }
    for (const uint code : text.toUcs4()) {
        if (code < 32 || (code >= 127 && code <= 159)) {
            return true;
        }
    }
    return false;
}
