#include "reduce/SourceCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "reduce/SpreadsheetAutomation.h"

namespace {

// How much of a file tells what it holds.
constexpr qint64 kHeadSize = 4096;

// The extensions of the formats whose files are known to start one of a few ways.
bool claimsSpreadsheetFormat(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.startsWith(QLatin1String("xl")) || suffix == QLatin1String("ods") ||
           suffix == QLatin1String("ots");
}

// True for what a workbook of those formats starts with: a zip package, a compound file (Excel
// 97 and later, encrypted packages), the first record of an Excel 2 to 5 workbook kept without
// one, or text (HTML, XML or CSV saved under a workbook's name).
bool startsLikeAWorkbook(const QByteArray& head) {
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) return true;
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return true;
    if (head.size() >= 2 && head[0] == '\x09' &&
        (head[1] == '\x00' || head[1] == '\x02' || head[1] == '\x04' || head[1] == '\x08')) {
        return true;
    }
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) return true;  // UTF-16 text
    return !head.contains('\0');
}

}  // namespace

void checkSourceReadable(const QString& path) {
    if (path.endsWith(QLatin1String(".xlsb"), Qt::CaseInsensitive)) {
        // The office reads the binary workbook format but has no filter that writes it: the
        // cut would be done for nothing.
        throw AutomationError(QStringLiteral("The workbook %1 can be read but not written by "
                                             "LibreOffice; save it as .xlsx first.")
                                  .arg(path));
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        throw AutomationError(QStringLiteral("The workbook %1 could not be read: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (known && S_ISDIR(st.st_mode)) {
        throw AutomationError(QStringLiteral("%1 is a folder, not a workbook.").arg(path));
    }
    if (known && S_ISREG(st.st_mode) && st.st_size == 0) {
        // The office would make a new workbook of an empty file; there is nothing to reduce.
        throw AutomationError(
            QStringLiteral("The file %1 is empty: it holds no workbook.").arg(path));
    }
    // A file of these formats that starts like none of them (a disk image or zeros under a
    // workbook's name) would cost an office minutes and gigabytes before it failed.
    if (known && S_ISREG(st.st_mode) && claimsSpreadsheetFormat(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && !startsLikeAWorkbook(file.read(kHeadSize))) {
            throw AutomationError(QStringLiteral("%1 is not a workbook: it is neither a zip "
                                                 "package, a compound file, an old Excel "
                                                 "workbook nor text.")
                                      .arg(path));
        }
    }
}
