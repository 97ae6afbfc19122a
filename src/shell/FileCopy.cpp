/*
 * Copies a file over a destination by writing a temporary file beside the target and renaming it
 * into place. The source is opened and checked first, then the destination entry, so a folder, the
 * source itself, a protected workbook or a read-only file stops the copy before anything is
 * written. NewFile and OpenSource close their descriptors on every exit, and NewFile also removes
 * the temporary file unless its path was cleared.
 */
#include "shell/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "shell/DescribedError.h"
#include "shell/FileNameBytes.h"

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes a descriptor and removes the file it was created as, unless the copy was committed.
class NewFile {
  public:
    ~NewFile() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!path.isEmpty()) {
            ::unlink(path.constData());
        }
    }
    // -1 means nothing to close; code that closes the descriptor itself sets -1, so that it is not
    // closed twice.
    int fd = -1;
    QByteArray path;
};

class OpenSource {
  public:
    ~OpenSource() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int fd = -1;
};

// A write may take fewer bytes than asked, so the loop advances by what each call wrote and
// retries calls interrupted by a signal; on false, errno holds the failed write's error.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

void copyFileReplacing(const QString& source, const QString& destination,
                       const ProtectedFiles& protectedFiles) {
    OpenSource in;
    in.fd = ::open(fileNameBytes(source).constData(), O_RDONLY | O_CLOEXEC);
    struct stat sourceStat {};
    if (in.fd < 0 || ::fstat(in.fd, &sourceStat) != 0) {
        throw DescribedError(
            QStringLiteral("%1 could not be read: %2").arg(source, systemError(errno)));
    }
    if (S_ISDIR(sourceStat.st_mode)) {
        throw DescribedError(QStringLiteral("%1 could not be read: it is a folder.").arg(source));
    }

    const QByteArray target = fileNameBytes(destination);
    struct stat targetStat {};
    // lstat judges a symbolic link at the destination as the link itself, so the checks below
    // never follow it.
    const bool targetExists = ::lstat(target.constData(), &targetStat) == 0;
    if (targetExists) {
        if (S_ISDIR(targetStat.st_mode)) {
            throw DescribedError(
                QStringLiteral("%1 is a folder, not a file path.").arg(destination));
        }
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) {
            throw DescribedError(QStringLiteral("%1 is the file being copied; it is not replaced.")
                                     .arg(destination));
        }
        if (protectedFiles.holdsEntry(destination)) {
            throw DescribedError(
                QStringLiteral("%1 is one of the workbooks being reduced; it is not replaced.")
                    .arg(destination));
        }
        // A file without any write permission is read-only even for a user who could still
        // write it (root would). A link is replaced, so only a real file can be read-only.
        constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
        if (S_ISREG(targetStat.st_mode) &&
            (::access(target.constData(), W_OK) != 0 || !(targetStat.st_mode & kAnyWrite))) {
            throw DescribedError(QStringLiteral("%1 is read-only.").arg(destination));
        }
    } else if (errno != ENOENT) {
        // Any lstat failure other than a missing entry, such as a folder that cannot be searched,
        // stops the copy.
        throw DescribedError(
            QStringLiteral("%1 could not be written: %2").arg(destination, systemError(errno)));
    }

    // The new file goes beside the target, so that the rename below cannot cross file systems.
    const qsizetype slash = target.lastIndexOf('/');
    // Example: "/data/a.xlsx" gives "/data/", keeping the slash so that the temporary name is
    // appended directly.
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    NewFile out;
    // O_EXCL refuses an existing file, so a name clash draws a fresh random name; more than 100
    // clashes, or any other error, fails the copy.
    for (int attempt = 0; out.fd < 0; ++attempt) {
        out.path = folder + ".quillmarsh-" +
                   QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".tmp";
        out.fd = ::open(out.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out.fd < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            // Nothing was created under this path, so NewFile must not unlink it.
            out.path.clear();
            throw DescribedError(
                QStringLiteral("%1 could not be written: %2").arg(destination, systemError(error)));
        }
    }
    // A replaced file keeps its permissions, as an edited file would.
    if (targetExists && S_ISREG(targetStat.st_mode)) {
        ::fchmod(out.fd, targetStat.st_mode & 07777);
    }

    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw DescribedError(
                QStringLiteral("%1 could not be read: %2").arg(source, systemError(errno)));
        }
        if (n == 0) {
            break;
        }
        if (!writeAll(out.fd, buffer, n)) {
            throw DescribedError(
                QStringLiteral("%1 could not be written: %2").arg(destination, systemError(errno)));
        }
    }
    // The data reaches the disk before the rename makes it the target.
    if (::fsync(out.fd) != 0 || ::close(out.fd) != 0) {
        // The descriptor is closed or unusable either way; the path stays set, so NewFile removes
        // the temporary file.
        out.fd = -1;
        throw DescribedError(
            QStringLiteral("%1 could not be written: %2").arg(destination, systemError(errno)));
    }
    out.fd = -1;
    // On failure NewFile removes the temporary file and the target stays as it was.
    if (::rename(out.path.constData(), target.constData()) != 0) {
        throw DescribedError(
            QStringLiteral("%1 could not be written: %2").arg(destination, systemError(errno)));
    }
    out.path.clear();  // it is the target now
}
