/*
 * Converts between file name bytes and QString so that every byte sequence survives the round
 * trip. Both directions split the input into runs: valid UTF-8 goes through Qt's UTF-8 codec, and
 * each invalid byte becomes, or comes back from, a single code unit in U+DC80..U+DCFF.
 */
#include "shell/FileNameBytes.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Only U+DC80..U+DCFF is needed: every byte below 0x80 is valid UTF-8 on its own, so an escaped
// byte is always 0x80 or above.
bool isEscapedByte(QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when it is not one (overlong
// forms, encoded surrogates and code points past U+10FFFF are not valid).
qsizetype validSequenceLength(const QByteArray& bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char b0 = at(i);
    const qsizetype left = bytes.size() - i;
    if (b0 < 0x80) {
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2))) {
            return 0;
        }
        const unsigned char b1 = at(i + 1);
        // E0 followed by less than A0 would be an overlong form, and ED followed by A0 or more
        // would encode a surrogate.
        if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2)) ||
            !isContinuation(at(i + 3))) {
            return 0;
        }
        const unsigned char b1 = at(i + 1);
        // F0 followed by less than 90 is overlong, and F4 followed by 90 or more lies past
        // U+10FFFF.
        if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

}  // namespace

QString fileNameFromBytes(const QByteArray& bytes) {
    QString name;
    name.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = validSequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + runStart, i - runStart);
        // Example: bytes 61 FF 62 give "a", then U+DC00 + 0xFF = U+DCFF, then "b" from the final
        // flush after the loop.
        name += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i])));
        ++i;
        runStart = i;
    }
    name += QString::fromUtf8(bytes.constData() + runStart, bytes.size() - runStart);
    return name;
}

QByteArray fileNameBytes(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A low surrogate after a high one is half of a real character, not an escaped byte.
        if (isEscapedByte(name[i]) && (i == 0 || !name[i - 1].isHighSurrogate())) {
            bytes += QStringView(name).mid(runStart, i - runStart).toUtf8();
            // Subtracting U+DC00 restores the byte: U+DCFF gives 0xFF.
            bytes += static_cast<char>(name[i].unicode() - kEscapeBase);
            runStart = i + 1;
        }
    }
    bytes += QStringView(name).mid(runStart).toUtf8();
    return bytes;
}

bool hasUndecodableBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapedByte(name[i]) && (i == 0 || !name[i - 1].isHighSurrogate())) {
            return true;
        }
    }
    return false;
}
