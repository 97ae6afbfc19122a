#include "reduce/FileSize.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocale>

#include "shell/FileNameBytes.h"

qint64 GetFileSizeBytes(const QString& path) {
    const QByteArray native = fileNameBytes(path);
    if (native.isEmpty()) {
        return -1;
    }
    // Opened, not read: measuring costs the same for any size.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok ? static_cast<qint64>(st.st_size) : -1;
}

namespace {

// size / unit rounded half away from zero to `decimals` places, shown as "#,###" (no decimals)
// or "#,###.##" (a whole number keeps its decimal point). Exact in integers.
QString formatScaled(qint64 size, qint64 unit, int decimals, const QLocale& locale) {
    const qint64 scale = decimals == 0 ? 1 : 100;
    const __int128 scaled = (static_cast<__int128>(size) * scale * 2 + unit) / (2 * unit);
    const qint64 whole = static_cast<qint64>(scaled / scale);
    const int fraction = static_cast<int>(scaled % scale);

    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString text = whole == 0 ? QString() : grouped.toString(whole);  // "#" shows no lone 0
    if (decimals > 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0')) {
            digits.chop(1);
        }
        text += locale.decimalPoint();
        for (const QChar digit : digits) {
            text += locale.toString(digit.digitValue());  // in the locale's own digits, as above
        }
    }
    return text;
}

}  // namespace

QString FormatFileSize(qint64 size, const QLocale& locale) {
    constexpr qint64 kKB = 1024;
    constexpr qint64 kMB = kKB * 1024;
    constexpr qint64 kGB = kMB * 1024;
    if (size <= 1) {
        return QString();
    }
    if (size < kKB) {
        return formatScaled(size, 1, 0, locale) + QLatin1String(" Bytes");
    }
    if (size < kMB) {
        return formatScaled(size, kKB, 0, locale) + QLatin1String(" KB");
    }
    if (size < kGB) {
        return formatScaled(size, kMB, 2, locale) + QLatin1String(" MB");
    }
    return formatScaled(size, kGB, 2, locale) + QLatin1String(" GB");
}
