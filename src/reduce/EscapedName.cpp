/*
 * Escapes text for one line of output by walking its UTF-16 units one at a time. Control
 * characters are turned into UTF-8 bytes, and unpaired low surrogates in DC80–DCFF are turned back
 * into the raw file-name bytes they carry. Each of those bytes is then written as a three-digit
 * octal escape.
 */
#include "reduce/EscapedName.h"

#include "shell/FileNameBytes.h"

namespace {

void appendOctal(QString& out, QByteArrayView bytes) {
    for (const char b : bytes) {
        // Each byte is zero-padded to three octal digits, so ESC (0x1B) becomes "\033".
        out += QStringLiteral("\\%1").arg(static_cast<unsigned char>(b), 3, 8, QLatin1Char('0'));
    }
}

}  // namespace

QString escapedName(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // A C1 character takes two UTF-8 bytes, so U+0085 (C2 85) becomes "\302\205".
            appendOctal(out, QString(QChar(c)).toUtf8());
        } else if (c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !text[i - 1].isHighSurrogate())) {
            // A byte of the name that is not UTF-8 (see FileNameBytes.h).
            appendOctal(out, fileNameBytes(QString(QChar(c))));
        } else {
            // A low surrogate that follows a high surrogate is half of a real character and is
            // kept as it is.
            out += QChar(c);
        }
    }
    return out;
}
