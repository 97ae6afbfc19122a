#include "reduce/libreoffice/OfficeSignals.h"

#include <signal.h>
#include <unistd.h>

#include "reduce/libreoffice/OfficeProcess.h"

using lo::OfficeProcess;

namespace {

volatile sig_atomic_t gSignal = 0;

void onTerminatingSignal(int sig) {
    OfficeProcess::killAllNow();
    if (gSignal != 0) {
        _exit(128 + sig);  // asked twice: stop at once
    }
    // The offices are gone, so the call waiting on one fails and every object cleans up on its
    // way out; the program then stops as the signal asked (pendingTerminationSignal()).
    gSignal = sig;
}

}  // namespace

void killAllOfficeProcesses() noexcept { OfficeProcess::killAllNow(); }

void endAllOfficeProcesses() { OfficeProcess::endAllNow(); }

int pendingTerminationSignal() noexcept { return gSignal; }

void installOfficeCleanupOnSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ::signal(sig, onTerminatingSignal);
    }
}
