#pragma once

#include <QLocale>
#include <QString>

// The file's length in bytes; -1 when it cannot be opened for reading or is not a file.
qint64 GetFileSizeBytes(const QString& path);

// Whether a copy of copyBytes is larger than its source of sourceBytes; false when either size
// is unknown (-1).
inline bool copyIsLarger(qint64 sourceBytes, qint64 copyBytes) {
    return sourceBytes >= 0 && copyBytes > sourceBytes;
}

// The size as shown in the results: "512 Bytes", "2 KB", "1.18 MB", "1.5 GB"; empty text for a
// size of 1 or less. Grouping and decimal symbols come from the locale.
QString FormatFileSize(qint64 size, const QLocale& locale = QLocale());
