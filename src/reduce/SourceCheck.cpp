#include "reduce/SourceCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "reduce/SpreadsheetAutomation.h"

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
}
