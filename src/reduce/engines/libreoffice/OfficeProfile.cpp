#include "reduce/engines/libreoffice/OfficeProfile.h"

#include <signal.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/engines/libreoffice/UnoStrings.h"

namespace lo {

namespace {

// Settings of the private profile: no lock files beside the workbooks, no recovery data, no
// macros, and sheets large enough that nothing of a workbook is cut off on loading.
constexpr const char* kProfileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseDocumentOOoLockFile" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="UseDocumentSystemFileLocking" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ExperimentalMode" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Defaults/Sheet"><prop oor:name="JumboSheets" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Recovery/RecoveryInfo"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// True when the pid in field `field` of a name split at "-" is a process that no longer runs.
bool ownerGone(const QString& name, int field) {
    bool isPid = false;
    const pid_t owner = name.section(u'-', field, field).toInt(&isPid);
    return isPid && owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
}

// One profile per program run that an office has set up and left cleanly; every later office
// starts from a copy of it. Named like the profiles, so that a crashed run's is removed too.
QString preparedProfile() {
    return QDir::tempPath() + QStringLiteral("/quillmarsh-office-%1-prepared").arg(::getpid());
}

// Copies a folder tree; false (and nothing left at `to`) when `from` is missing or a copy fails.
bool copyFolder(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir()) {
        return false;
    }
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(from).toStdString(),
                          QFile::encodeName(to).toStdString(),
                          std::filesystem::copy_options::recursive, error);
    if (error) {
        QDir(to).removeRecursively();
        return false;
    }
    return true;
}

// The prepared profile leaves with the program.
struct PreparedProfileRemoval {
    ~PreparedProfileRemoval() { removePreparedProfile(); }
} gPreparedProfileRemoval;

}  // namespace

// Profiles and pipe sockets are named after the program that made them. One whose program no
// longer runs was left by a crash or a kill (its office died with it); nothing else will ever
// remove it. A live program's, or another user's, is never touched.
void removeAbandonedProfiles() {
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({QStringLiteral("quillmarsh-office-*-*")},
                                             QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (ownerGone(name, 2)) {
            removeSingleInstanceSocket(temp.filePath(name));
            QDir(temp.filePath(name)).removeRecursively();
        }
    }
    const QString prefix = QFileInfo(pipeSocketPath(QStringLiteral("quillmarsh-"))).fileName();
    const QDir sockets(QStringLiteral("/tmp"));
    for (const QString& name :
         sockets.entryList({prefix + u'*'}, QDir::System | QDir::Files | QDir::Hidden)) {
        if (ownerGone(name.mid(prefix.size() - QStringLiteral("quillmarsh-").size()), 1)) {
            ::unlink(QFile::encodeName(sockets.filePath(name)).constData());
        }
    }
}

QString newProfileTemplate() {
    removeAbandonedProfiles();
    return QDir::tempPath() + QStringLiteral("/quillmarsh-office-%1-XXXXXX").arg(::getpid());
}

void writeNewProfile(const QString& userDir) {
    QDir(userDir).removeRecursively();
    QDir().mkpath(userDir);
    QFile settings(userDir + QStringLiteral("/registrymodifications.xcu"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(kProfileSettings) < 0) {
        throw AutomationError(QStringLiteral("The private LibreOffice profile could not be "
                                             "written: %1")
                                  .arg(settings.errorString()));
    }
    settings.close();
}

bool copyPreparedProfile(const QString& userDir) {
    return copyFolder(preparedProfile() + QStringLiteral("/user"), userDir);
}

// The copy is made aside and renamed into place, so that an office never starts from half of
// one.
void keepAsPreparedProfile(const QString& userDir) {
    const QString prepared = preparedProfile();
    if (QFileInfo::exists(prepared)) {
        return;
    }
    QTemporaryDir aside(prepared + QStringLiteral("-XXXXXX"));
    if (!aside.isValid() || !copyFolder(userDir, aside.path() + QStringLiteral("/user"))) {
        return;
    }
    if (::rename(QFile::encodeName(aside.path()).constData(),
                 QFile::encodeName(prepared).constData()) == 0) {
        aside.setAutoRemove(false);
    }
}

void removePreparedProfile() { QDir(preparedProfile()).removeRecursively(); }

QString pipeSocketPath(const QString& pipeName) {
    return QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(pipeName);
}

void removeOwnPipeSockets() {
    const QDir sockets(QStringLiteral("/tmp"));
    const QString ours =
        QFileInfo(pipeSocketPath(QStringLiteral("quillmarsh-%1-").arg(::getpid()))).fileName();
    for (const QString& name :
         sockets.entryList({ours + u'*'}, QDir::System | QDir::Files | QDir::Hidden)) {
        ::unlink(QFile::encodeName(sockets.filePath(name)).constData());
    }
}

void removeSingleInstanceSocket(const QString& profilePath) {
    // The office names that pipe after the MD5 of its profile's URL, taken as UTF-16 and written
    // in hex digits without leading zeros.
    QString url;
    try {
        url = toQString(fileUrl(profilePath));
    } catch (const AutomationError&) {
        return;  // a path the office could not have been given
    }
    QByteArray utf16;
    for (const QChar c : url) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    QString hex;
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5)) {
        hex += QString::number(static_cast<unsigned char>(byte), 16);
    }
    const QString socket = pipeSocketPath(QStringLiteral("SingleOfficeIPC_") + hex);
    ::unlink(QFile::encodeName(socket).constData());
}

}  // namespace lo
