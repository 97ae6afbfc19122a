#include "reduce/engines/libreoffice/OfficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <array>
#include <atomic>
#include <cerrno>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <cppu/unotype.hxx>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <osl/file.hxx>
#include <vector>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/engines/libreoffice/OfficeMessage.h"
#include "shell/TerminationSignals.h"

extern char** environ;

namespace lo {

using css::uno::Reference;
using namespace std::chrono_literals;

QString toQString(const rtl::OUString& s) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength());
}

rtl::OUString toOUString(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()),
                         static_cast<sal_Int32>(s.size()));
}

rtl::OUString fileUrl(const QString& path) {
    rtl::OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(toOUString(QDir::cleanPath(path)), url) !=
        osl::FileBase::E_None) {
        throw AutomationError(
            QStringLiteral("The path \"%1\" cannot be given to LibreOffice.").arg(path));
    }
    return url;
}

css::uno::Sequence<css::beans::PropertyValue> namedArguments(
    std::initializer_list<std::pair<const char*, css::uno::Any>> list) {
    css::uno::Sequence<css::beans::PropertyValue> arguments(static_cast<sal_Int32>(list.size()));
    auto* out = arguments.getArray();
    for (const auto& [name, value] : list) {
        out->Name = rtl::OUString::createFromAscii(name);
        out->Value = value;
        ++out;
    }
    return arguments;
}

namespace {

// Process groups of the running offices, for killAllNow() from a signal handler.
constexpr std::size_t kMaxOffices = 64;
std::array<std::atomic<pid_t>, kMaxOffices> gOfficeGroups{};

void registerGroup(pid_t pgid) {
    for (auto& slot : gOfficeGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pgid)) {
            return;
        }
    }
}

// Private profiles of the running offices, for endAllNow().
std::mutex gProfilesMutex;
QStringList gProfiles;

void registerProfile(const QString& path) {
    std::lock_guard lock(gProfilesMutex);
    gProfiles.append(path);
}

void unregisterProfile(const QString& path) {
    std::lock_guard lock(gProfilesMutex);
    gProfiles.removeAll(path);
}

void unregisterGroup(pid_t pgid) {
    for (auto& slot : gOfficeGroups) {
        pid_t expected = pgid;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

// The client side of UNO, bootstrapped once per program from the office's own type data.
Reference<css::uno::XComponentContext> localContext() {
    static Reference<css::uno::XComponentContext> context = [] {
        ::setenv("URE_BOOTSTRAP",
                 "vnd.sun.star.pathname:" QUILLMARSH_LO_PROGRAM_DIR "/fundamentalrc", 0);
        try {
            return cppu::defaultBootstrap_InitialComponentContext();
        } catch (const css::uno::Exception& e) {
            throw AutomationError(QStringLiteral("The LibreOffice client could not be set up: %1")
                                      .arg(toQString(e.Message)));
        } catch (const cppu::BootstrapException& e) {
            throw AutomationError(QStringLiteral("The LibreOffice client could not be set up: %1")
                                      .arg(toQString(e.getMessage())));
        }
    }();
    return context;
}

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

constexpr auto kTerminateWait = 10s;
constexpr auto kKillWait = 5s;

}  // namespace

// Where the office makes the socket of a pipe of this user.
static QString pipeSocketPath(const QString& pipeName) {
    return QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(::getuid()).arg(pipeName);
}

// True when the pid in field `field` of a name split at "-" is a process that no longer runs.
static bool ownerGone(const QString& name, int field) {
    bool isPid = false;
    const pid_t owner = name.section(u'-', field, field).toInt(&isPid);
    return isPid && owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
}

// One profile per program run that an office has set up and left cleanly; every later office
// starts from a copy of it. Named like the profiles, so that a crashed run's is removed too.
static QString preparedProfile() {
    return QDir::tempPath() + QStringLiteral("/quillmarsh-office-%1-prepared").arg(::getpid());
}

// Copies a folder tree; false (and nothing left at `to`) when `from` is missing or a copy fails.
static bool copyFolder(const QString& from, const QString& to) {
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

// Keeps a copy of a profile that an office has just left cleanly, unless one is kept already.
// The copy is made aside and renamed into place, so that an office never starts from half of
// one.
static void keepAsPreparedProfile(const QString& userDir) {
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

// The prepared profile leaves with the program.
static struct PreparedProfileRemoval {
    ~PreparedProfileRemoval() { QDir(preparedProfile()).removeRecursively(); }
} gPreparedProfileRemoval;

void OfficeProcess::endAllNow() {
    killAllNow();
    std::lock_guard lock(gProfilesMutex);
    for (const QString& profile : gProfiles) {
        QDir(profile).removeRecursively();
    }
    gProfiles.clear();
    QDir(preparedProfile()).removeRecursively();
    // Every office of this program is gone, and so is the use of their pipes' sockets.
    const QDir sockets(QStringLiteral("/tmp"));
    const QString ours =
        QFileInfo(pipeSocketPath(QStringLiteral("quillmarsh-%1-").arg(::getpid()))).fileName();
    for (const QString& name :
         sockets.entryList({ours + u'*'}, QDir::System | QDir::Files | QDir::Hidden)) {
        ::unlink(QFile::encodeName(sockets.filePath(name)).constData());
    }
}

void OfficeProcess::killAllNow() noexcept {
    for (auto& slot : gOfficeGroups) {
        const pid_t pgid = slot.load();
        if (pgid > 0) {
            ::kill(-pgid, SIGKILL);
        }
    }
}

// Profiles and pipe sockets are named after the program that made them. One whose program no
// longer runs was left by a crash or a kill (its office died with it); nothing else will ever
// remove it. A live program's, or another user's, is never touched.
static void removeAbandonedProfiles() {
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({QStringLiteral("quillmarsh-office-*-*")},
                                             QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (ownerGone(name, 2)) {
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

static QString newProfileTemplate() {
    removeAbandonedProfiles();
    return QDir::tempPath() + QStringLiteral("/quillmarsh-office-%1-XXXXXX").arg(::getpid());
}

OfficeProcess::OfficeProcess(const QString& sofficePath, std::chrono::milliseconds callBound)
    : callBound_(callBound), profile_(newProfileTemplate()) {
    if (!profile_.isValid()) {
        throw AutomationError(
            QStringLiteral("No private LibreOffice profile could be made in %1: %2")
                .arg(QDir::tempPath(), profile_.errorString()));
    }
    // A signal to the program ends this office and removes its profile like any other.
    addTerminationHooks({&OfficeProcess::killAllNow, &OfficeProcess::endAllNow});
    registerProfile(profile_.path());
    watchdog_ = std::thread([this] { watch(); });
    try {
        start(sofficePath);
        connect();
    } catch (...) {
        shutdown();
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watchdog_.join();
        throw;
    }
}

OfficeProcess::~OfficeProcess() {
    shutdown();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
}

void OfficeProcess::start(const QString& sofficePath) {
    const QString userDir = profile_.path() + QStringLiteral("/user");
    // A profile the office has already set up starts at once; a new one makes it start twice.
    fromPreparedProfile_ = copyFolder(preparedProfile() + QStringLiteral("/user"), userDir);
    if (fromPreparedProfile_) {
        spawnWithPipe(sofficePath);
        return;
    }
    QDir(userDir).removeRecursively();
    QDir().mkpath(userDir);
    QFile settings(userDir + QStringLiteral("/registrymodifications.xcu"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(kProfileSettings) < 0) {
        throw AutomationError(QStringLiteral("The private LibreOffice profile could not be "
                                             "written: %1")
                                  .arg(settings.errorString()));
    }
    settings.close();
    spawnWithPipe(sofficePath);
}

void OfficeProcess::spawnWithPipe(const QString& sofficePath) {
    static std::atomic<int> counter{0};
    pipeName_ = QStringLiteral("quillmarsh-%1-%2-%3")
                    .arg(::getpid())
                    .arg(counter.fetch_add(1))
                    .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    officeBinary_ = officeBinaryFor(sofficePath);
    spawn();
}

QString OfficeProcess::officeBinaryFor(const QString& sofficePath) {
    // The start script only hands over to soffice.bin through a launcher, which would leave the
    // office a grandchild that outlives us if we die. Started directly, it is our own child and
    // is tied to our life below.
    const QFileInfo named(sofficePath);
    const QString beside = named.absolutePath() + QStringLiteral("/soffice.bin");
    if (named.fileName() == QLatin1String("soffice") && QFileInfo(beside).isExecutable()) {
        return beside;
    }
    return sofficePath;
}

void OfficeProcess::spawn() {
    const std::vector<std::string> args = {
        officeBinary_.toStdString(),
        "-env:UserInstallation=" + toQString(fileUrl(profile_.path())).toStdString(),
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nodefault",
        "--nolockcheck",
        "--accept=pipe,name=" + pipeName_.toStdString() + ";urp;StarOffice.ComponentContext",
    };
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The office's own temporary files (which can hold parts of a workbook) go into its private
    // folder and leave with it, also when the office is killed.
    const QString officeTemp = privatePath(QStringLiteral("tmp/"));
    const std::string tmpdir = "TMPDIR=" + QFile::encodeName(officeTemp).toStdString();
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) {
            envp.push_back(*e);
        }
    }
    envp.push_back(const_cast<char*>(tmpdir.c_str()));
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw AutomationError(QStringLiteral("LibreOffice could not be started: %1")
                                  .arg(QString::fromLocal8Bit(strerror(errno))));
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec.
        ::setpgid(0, 0);  // its own group: the office and its helpers end together
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // and it dies with us, however we end
        if (::getppid() != parent) {
            ::_exit(127);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::sigaction(sig, &dfl, nullptr);
        }
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also from here, so the group exists before anyone signals it
    pid_ = pid;
    registerGroup(pid);
}

void OfficeProcess::connect() {
    const auto local = localContext();
    auto resolver = css::bridge::UnoUrlResolver::create(local);
    const rtl::OUString url = toOUString(
        QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipeName_));
    const auto giveUp = std::chrono::steady_clock::now() + callBound_;
    for (;;) {
        try {
            Reference<css::uno::XInterface> remote = resolver->resolve(url);
            context_.set(remote, css::uno::UNO_QUERY_THROW);
            break;
        } catch (const css::connection::NoConnectException&) {
            // not listening yet
        } catch (const css::uno::Exception& e) {
            throw AutomationError(
                QStringLiteral("LibreOffice could not be reached: %1").arg(toQString(e.Message)));
        }
        if (!processAlive()) {
            // A new profile makes the office exit once with code 81 and ask to be started again.
            if (lastExitCode_ == 81 && restarts_++ < 3) {
                spawn();
                continue;
            }
            throw AutomationError(
                QStringLiteral("LibreOffice could not be started: its process ended before it "
                               "answered."));
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            throw AutomationError(QStringLiteral("LibreOffice did not answer within %1 seconds "
                                                 "of its start.")
                                      .arg(callBound_.count() / 1000));
        }
        std::this_thread::sleep_for(100ms);
    }
    call([this] { desktop_ = css::frame::Desktop::create(context_); });
}

bool OfficeProcess::processAlive() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    if (r == pid_ && WIFEXITED(status)) {
        lastExitCode_ = WEXITSTATUS(status);
    }
    // Reaped (or not ours): the group may still hold children, which killAndReap() ends.
    unregisterGroup(pid_);
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
    return false;
}

void OfficeProcess::killAndReap() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(-pid_, SIGKILL);
    const auto giveUp = std::chrono::steady_clock::now() + kKillWait;
    while (processAlive() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(20ms);
    }
}

void OfficeProcess::shutdown() {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (desktop_.is() && processAlive()) {
        {
            std::lock_guard lock(mutex_);
            armed_ = true;
            timedOut_ = false;
            deadline_ = std::chrono::steady_clock::now() + kTerminateWait;
        }
        wake_.notify_all();
        try {
            desktop_->terminate();
        } catch (...) {
            // A vanished office has nothing left to terminate; the kill below makes sure.
        }
        {
            std::lock_guard lock(mutex_);
            armed_ = false;
        }
    }
    desktop_.clear();
    context_.clear();
    const auto giveUp = std::chrono::steady_clock::now() + kTerminateWait;
    while (processAlive() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(20ms);
    }
    const bool endedCleanly = pid_ <= 0 && lastExitCode_ == 0 && endCause_.isEmpty();
    killAndReap();
    if (endedCleanly && !fromPreparedProfile_) {
        keepAsPreparedProfile(profile_.path() + QStringLiteral("/user"));
    }
    // The office makes its pipe's socket in /tmp whatever TMPDIR says, and leaves it there when
    // it does not end by itself.
    ::unlink(QFile::encodeName(pipeSocketPath(pipeName_)).constData());
    profile_.remove();
    unregisterProfile(profile_.path());
}

void OfficeProcess::throwIfEnded() const {
    if (ended_) {
        throw AutomationError(endCause_.isEmpty()
                                  ? QStringLiteral("This LibreOffice instance has already ended.")
                                  : endCause_);
    }
}

QString OfficeProcess::privatePath(const QString& relative) {
    throwIfEnded();  // its folder is gone with it
    const QString path = profile_.path() + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

void OfficeProcess::throwEnded(const QString& cause) {
    if (endCause_.isEmpty()) {
        endCause_ = cause;
    }
    shutdown();
    throw AutomationError(cause);
}

void OfficeProcess::call(const std::function<void()>& work) {
    throwIfEnded();
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        timedOut_ = false;
        deadline_ = std::chrono::steady_clock::now() + callBound_;
    }
    wake_.notify_all();
    auto disarm = [this] {
        std::lock_guard lock(mutex_);
        armed_ = false;
        return timedOut_;
    };
    try {
        work();
        disarm();
    } catch (const css::uno::Exception& e) {
        const bool hung = disarm();
        if (hung) {
            throwEnded(QStringLiteral("LibreOffice did not answer within %1 seconds; its process "
                                      "was ended.")
                           .arg(callBound_.count() / 1000.0));
        }
        if (cppu::getCaughtException().isExtractableTo(
                cppu::UnoType<css::lang::DisposedException>::get())) {
            // The connection is gone: the office died (give it a moment to be seen so) or it
            // dropped us; either way this instance is finished.
            const auto giveUp = std::chrono::steady_clock::now() + 2s;
            while (processAlive() && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(20ms);
            }
            if (processAlive()) {
                throwEnded(
                    QStringLiteral("The connection to LibreOffice was lost; its process "
                                   "was ended."));
            }
            throwEnded(QStringLiteral("The LibreOffice process ended unexpectedly."));
        }
        if (!processAlive()) {
            throwEnded(QStringLiteral("The LibreOffice process ended unexpectedly."));
        }
        throw AutomationError(plainOfficeMessage(toQString(e.Message)));
    } catch (...) {
        disarm();
        throw;
    }
}

void OfficeProcess::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
            std::chrono::steady_clock::now() >= deadline_) {
            // The call is stuck: ending the process makes it return with an error.
            timedOut_ = true;
            armed_ = false;
            if (pid_ > 0) {
                ::kill(-pid_, SIGKILL);
            }
        }
    }
}

}  // namespace lo
