#include "folders/FilePresence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

bool FileIsPresent(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty()) {
        return false;
    }
    // Only regular files are opened: opening a device or a pipe can block or have effects.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // The entry may have been replaced between the two calls.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}
