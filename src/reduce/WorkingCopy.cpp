#include "reduce/WorkingCopy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

#include "reduce/FileSize.h"
#include "reduce/SavedName.h"
#include "shell/DescribedError.h"

QString workingCopyFolder() {
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

QString fullWorkingFolderNote(const QString& folder, qint64 sourceBytes) {
    // Measured after the failure, when what the work wrote is gone again: a folder this short
    // of room could not have held it, whatever the failing call said (often "could not be
    // read" or "Input/output error").
    const qint64 room = 2 * std::max<qint64>(sourceBytes, 0) + (qint64{1} << 20);
    const QStorageInfo storage(folder);
    if (!storage.isValid() || storage.bytesAvailable() < 0 || storage.bytesAvailable() >= room) {
        return {};
    }
    const QString free = storage.bytesAvailable() > 1 ? FormatFileSize(storage.bytesAvailable())
                                                      : QStringLiteral("nothing");
    return QStringLiteral("The temporary folder %1 is full (%2 free)").arg(folder, free);
}

QString workingCopyExtension(const QString& sourcePath) {
    // The file's own name only: a dot in a folder's name would put a slash into the copy's.
    return sourceExtension(sourcePath);
}

QString reserveWorkingCopy(const QString& folder, const QString& extension) {
    // Seeded once by the system: names are neither repeated nor guessable.
    QRandomGenerator* random = QRandomGenerator::global();
    constexpr int kAttempts = 1000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString name = QStringLiteral("tovrel");
        for (int d = 0; d < 8; ++d) {
            name += QChar(u'1' + random->bounded(9));
        }
        const QString path = folder + u'/' + name + u'.' + extension;
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            recordWorkingCopy(path);
            return path;
        }
        if (errno != EEXIST) {
            throw DescribedError(QStringLiteral("The working copy %1 could not be created: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    throw DescribedError(QStringLiteral("No free working-copy name was found in %1.").arg(folder));
}

namespace {

QString recordPath(const QString& folder, qint64 pid) {
    return folder + QStringLiteral("/quillmarsh-%1.working").arg(pid);
}

// The identity of the file at path: device, inode and time of change, or empty.
QByteArray identity(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {};
    }
    return QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) +
           ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

}  // namespace

void recordWorkingCopy(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray id = identity(bytes);
    if (id.isEmpty()) {
        return;
    }
    const QString record = recordPath(QFileInfo(path).absolutePath(), ::getpid());
    const int fd = ::open(QFile::encodeName(record).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;  // only the clean-up after a crash depends on it
    }
    const QByteArray line = id + ' ' + bytes.toHex() + '\n';
    [[maybe_unused]] const auto written = ::write(fd, line.constData(), line.size());
    ::close(fd);
}

namespace {

// The working copies one record names in dir; with surviving, only those that are still the very
// files recorded.
QList<QByteArray> recordedCopies(const QString& recordFile, const QDir& dir, bool surviving) {
    QList<QByteArray> paths;
    QFile record(recordFile);
    if (!record.open(QIODevice::ReadOnly)) {
        return paths;
    }
    struct stat st {};
    if (::fstat(record.handle(), &st) != 0 || st.st_uid != ::getuid()) {
        return paths;  // another user's
    }
    while (!record.atEnd()) {
        const QList<QByteArray> fields = record.readLine().trimmed().split(' ');
        if (fields.size() != 4) {
            continue;
        }
        const QByteArray path = QByteArray::fromHex(fields[3]);
        if (QDir::cleanPath(QFileInfo(QFile::decodeName(path)).absolutePath()) !=
            QDir::cleanPath(dir.absolutePath())) {
            continue;
        }
        if (!surviving || identity(path) == fields[0] + ' ' + fields[1] + ' ' + fields[2]) {
            paths << path;
        }
    }
    return paths;
}

}  // namespace

void removeWorkingCopiesOfDeadRuns(const QString& folder) {
    const QDir dir(folder);
    static const QRegularExpression recordName(QStringLiteral("^quillmarsh-(\\d+)\\.working$"));
    for (const QString& name :
         dir.entryList({QStringLiteral("quillmarsh-*.working")}, QDir::Files | QDir::Hidden)) {
        const auto match = recordName.match(name);
        const qint64 pid = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) {
            continue;  // a live run's, or not one of ours
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) != 0 ||
            st.st_uid != ::getuid()) {
            continue;
        }
        for (const QByteArray& path : recordedCopies(dir.filePath(name), dir, true)) {
            ::unlink(path.constData());
        }
        // A run killed while saving leaves the save's temporary file beside its copy: the copy's
        // name and six letters or digits, as libzip and Qt name them.
        for (const QByteArray& path : recordedCopies(dir.filePath(name), dir, false)) {
            const QString copyName = QFileInfo(QFile::decodeName(path)).fileName();
            const QRegularExpression pending(QLatin1Char('^') +
                                             QRegularExpression::escape(copyName) +
                                             QStringLiteral("\\.[A-Za-z0-9]{6}$"));
            for (const QString& left :
                 dir.entryList({copyName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
                struct stat leftStat {};
                const QByteArray leftPath = QFile::encodeName(dir.filePath(left));
                if (pending.match(left).hasMatch() &&
                    ::lstat(leftPath.constData(), &leftStat) == 0 && S_ISREG(leftStat.st_mode) &&
                    leftStat.st_uid == ::getuid()) {
                    ::unlink(leftPath.constData());
                }
            }
        }
        QFile::remove(dir.filePath(name));
    }
}

void forgetWorkingCopies(const QString& folder) {
    // Once the run has ended, by a signal, a closed window or its last file, no copy of it can
    // be saved any more: what is still there goes now rather than at the next start.
    const QDir dir(folder);
    const QString record = recordPath(folder, ::getpid());
    for (const QByteArray& path : recordedCopies(record, dir, true)) {
        ::unlink(path.constData());
    }
    QFile::remove(record);
}
