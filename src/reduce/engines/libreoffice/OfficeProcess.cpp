#include "reduce/engines/libreoffice/OfficeProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <cppu/unotype.hxx>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <cstdlib>
#include <thread>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/engines/libreoffice/OfficeMessage.h"
#include "reduce/engines/libreoffice/OfficeProfile.h"
#include "reduce/engines/libreoffice/OfficeRegistry.h"
#include "reduce/engines/libreoffice/OfficeSpawn.h"
#include "reduce/engines/libreoffice/UnoStrings.h"
#include "shell/TerminationSignals.h"

namespace lo {

using css::uno::Reference;
using namespace std::chrono_literals;

namespace {

// The client side of UNO, bootstrapped once per program from the office's own type data.
Reference<css::uno::XComponentContext> localContext() {
    static Reference<css::uno::XComponentContext> context = [] {
        // The bridge writes to the office's socket, and an office that crashes or is killed
        // mid-call closes it: that write must come back as an error for the call, not as a
        // signal that ends the program (or a test harness's crash handler).
        ::signal(SIGPIPE, SIG_IGN);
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

constexpr auto kTerminateWait = 10s;
constexpr auto kKillWait = 5s;

}  // namespace

OfficeProcess::OfficeProcess(const QString& sofficePath, std::chrono::milliseconds callBound)
    : callBound_(callBound), profile_(newProfileTemplate()), watchdog_([this] {
          // The call is stuck: ending the process makes it return with an error.
          const pid_t group = pid_;
          if (group > 0) {
              ::kill(-group, SIGKILL);
          }
      }) {
    // Only the formats no in-process engine reads need the office: say so for the file, rather
    // than report an office that ended before it answered.
    if (!QFileInfo(sofficePath).isExecutable()) {
        throw ApplicationNotInstalled(
            QStringLiteral("This workbook needs LibreOffice Calc, which was not "
                           "found at %1. Install LibreOffice Calc (the Debian "
                           "package libreoffice-calc) to reduce it.")
                .arg(sofficePath));
    }
    if (!profile_.isValid()) {
        throw AutomationError(
            QStringLiteral("No private LibreOffice profile could be made in %1: %2")
                .arg(QDir::tempPath(), profile_.errorString()));
    }
    // A signal to the program ends this office and removes its profile like any other.
    addTerminationHooks({&killAllNow, &endAllNow});
    registerProfile(profile_.path());
    try {
        start(sofficePath);
        connect();
    } catch (...) {
        shutdown();
        throw;  // the watchdog stops as the members go
    }
}

OfficeProcess::~OfficeProcess() { shutdown(); }

void OfficeProcess::start(const QString& sofficePath) {
    const QString userDir = profile_.path() + QStringLiteral("/user");
    // A profile the office has already set up starts at once; a new one makes it start twice.
    fromPreparedProfile_ = copyPreparedProfile(userDir);
    if (!fromPreparedProfile_) {
        writeNewProfile(userDir);
    }
    spawnWithPipe(sofficePath);
}

void OfficeProcess::spawnWithPipe(const QString& sofficePath) {
    pipeName_ = newPipeName();
    officeBinary_ = officeBinaryFor(sofficePath);
    spawn();
}

void OfficeProcess::spawn() {
    const QString profileUrl = toQString(fileUrl(profile_.path()));
    // The office's own temporary files (which can hold parts of a workbook) go into its private
    // folder and leave with it, also when the office is killed.
    const QString officeTemp = privatePath(QStringLiteral("tmp/"));
    const pid_t pid = spawnOffice(officeBinary_, profileUrl, pipeName_, officeTemp);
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
        watchdog_.arm(kTerminateWait);
        try {
            desktop_->terminate();
        } catch (...) {
            // A vanished office has nothing left to terminate; the kill below makes sure.
        }
        watchdog_.disarm();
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
    removeSingleInstanceSocket(profile_.path());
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
    watchdog_.arm(callBound_);
    try {
        work();
        watchdog_.disarm();
    } catch (const css::uno::Exception& e) {
        const bool hung = watchdog_.disarm();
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
        watchdog_.disarm();
        throw;
    }
}

}  // namespace lo
