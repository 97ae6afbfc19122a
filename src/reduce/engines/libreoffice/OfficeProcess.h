#pragma once

// One private LibreOffice process and the connection to it: start, connect, calls under the
// watchdog, shutdown. Internal to the engine: the UNO types used here never leave
// src/reduce/engines/libreoffice/.

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>

#include "reduce/engines/libreoffice/CallWatchdog.h"

namespace lo {

namespace css = com::sun::star;

class OfficeProcess {
  public:
    // Starts the process with a private profile and connects to it; throws AutomationError when
    // it cannot. callBound limits every later call into the office.
    OfficeProcess(const QString& sofficePath, std::chrono::milliseconds callBound);
    // Ends the process if it still runs (the shutdown ladder) and removes the profile.
    ~OfficeProcess();

    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Runs one call into the office under the watchdog. Office failures become AutomationError;
    // when the office hung or died, its process is ended and the description says so.
    void call(const std::function<void()>& work);

    template <class T>
    T call(const std::function<T()>& work) {
        T result{};
        call(std::function<void()>([&] { result = work(); }));
        return result;
    }

    css::uno::Reference<css::frame::XDesktop2> desktop() const { return desktop_; }
    css::uno::Reference<css::uno::XComponentContext> context() const { return context_; }

    // terminate(), a bounded wait, then the kill; removes the profile. Safe to call again.
    void shutdown();
    bool ended() const { return ended_; }

    pid_t processGroup() const { return pid_; }

    // A path inside the office's private folder, which leaves with it; parent folders are made.
    QString privatePath(const QString& relative);

  private:
    void start(const QString& sofficePath);
    void spawnWithPipe(const QString& sofficePath);
    void spawn();
    void connect();
    bool processAlive();
    void killAndReap();
    void throwEnded(const QString& cause);
    void throwIfEnded() const;

    std::chrono::milliseconds callBound_;
    QTemporaryDir profile_;
    QString pipeName_;
    QString officeBinary_;
    int lastExitCode_ = -1;
    int restarts_ = 0;
    bool fromPreparedProfile_ = false;
    std::atomic<pid_t> pid_{-1};
    bool ended_ = false;
    // Why the office ended when it did not end by shutdown(): every later call reports it.
    QString endCause_;
    css::uno::Reference<css::uno::XComponentContext> context_;
    css::uno::Reference<css::frame::XDesktop2> desktop_;

    // Ends the process when a call runs past its deadline. Last: its thread, which reads pid_,
    // is stopped and joined (by its destructor) before any member above goes.
    CallWatchdog watchdog_;
};

}  // namespace lo
