#include "reduce/engines/libreoffice/OfficeSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "reduce/SpreadsheetAutomation.h"

extern char** environ;

namespace lo {

QString newPipeName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("quillmarsh-%1-%2-%3")
        .arg(::getpid())
        .arg(counter.fetch_add(1))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString officeBinaryFor(const QString& sofficePath) {
    // The start script only hands over to soffice.bin through a launcher, which would leave the
    // office a grandchild that outlives us if we die. Started directly, it is our own child and
    // is tied to our life in spawnOffice().
    const QFileInfo named(sofficePath);
    const QString beside = named.absolutePath() + QStringLiteral("/soffice.bin");
    if (named.fileName() == QLatin1String("soffice") && QFileInfo(beside).isExecutable()) {
        return beside;
    }
    return sofficePath;
}

pid_t spawnOffice(const QString& binary, const QString& profileUrl, const QString& pipeName,
                  const QString& tempFolder) {
    const std::vector<std::string> args = {
        binary.toStdString(),
        "-env:UserInstallation=" + profileUrl.toStdString(),
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nodefault",
        "--nolockcheck",
        "--accept=pipe,name=" + pipeName.toStdString() + ";urp;StarOffice.ComponentContext",
    };
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const std::string tmpdir = "TMPDIR=" + QFile::encodeName(tempFolder).toStdString();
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
    return pid;
}

}  // namespace lo
