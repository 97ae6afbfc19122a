/*
 * Tells whether this user already runs an office of their own, outside this program's private
 * instances. It walks the numeric entries of /proc, keeps the processes owned by this user whose
 * executable is named soffice.bin or soffice, and returns true at the first one whose command line
 * lacks the pipe name this program gives its offices.
 */
#include "reduce/engines/libreoffice/RunningOffice.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Our private instances are the ones that accept on a pipe named after this program.
constexpr const char* kPrivateMarker = "pipe,name=quillmarsh-";

// Only the file name of the executable counts, so an office installed in any folder matches.
bool isOfficeBinary(const QString& exe) {
    const QString name = QFileInfo(exe).fileName();
    return name == QLatin1String("soffice.bin") || name == QLatin1String("soffice");
}

}  // namespace

bool userOfficeRunning() {
    const uid_t me = ::getuid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        const QString base = QStringLiteral("/proc/") + entry;
        struct stat st {};
        // Entries that vanish while the walk goes on fail stat and are passed over, as are other
        // users' processes.
        if (::stat(base.toLocal8Bit().constData(), &st) != 0 || st.st_uid != me) {
            continue;
        }
        // The link of a process that cannot be read gives an empty target, which is no office
        // binary.
        const QString exe = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        if (!isOfficeBinary(exe)) {
            continue;
        }
        QFile cmdline(base + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The command line holds its arguments split by NUL bytes; the marker lies inside the
        // --accept argument that spawnOffice gives.
        if (!cmdline.readAll().contains(kPrivateMarker)) {
            return true;
        }
    }
    return false;
}
