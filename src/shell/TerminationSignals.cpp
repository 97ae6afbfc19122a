#include "shell/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <exception>
#include <mutex>

namespace {

// A fixed table: the signal handler reads it without locks while registration only appends.
constexpr int kMaxHooks = 8;
std::array<TerminationHooks, kMaxHooks> gHooks{};
std::atomic<int> gHookCount{0};
std::mutex gRegistration;

// Lock-free, so the handler may set it, and any thread may read it: the threads of a long save
// look for it too.
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int gWakePipe[2] = {-1, -1};

extern "C" void onTerminatingSignal(int sig) {
    const bool again = gSignal.load() != 0;
    // Recorded before the work is ended: a thread that sees its call fail then knows why.
    if (!again) {
        gSignal.store(sig);
    }
    const int count = gHookCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (gHooks[i].killNow != nullptr) {
            gHooks[i].killNow();
        }
    }
    if (again) {
        _exit(128 + sig);  // asked twice: stop at once
    }
    // The children are gone, so a call waiting on one fails and every object cleans up on its
    // way out; the program then stops as the signal asked.
    if (gWakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(gWakePipe[1], &byte, 1);
    }
}

}  // namespace

void addTerminationHooks(TerminationHooks hooks) {
    const std::lock_guard lock(gRegistration);
    const int count = gHookCount.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        if (gHooks[i].killNow == hooks.killNow && gHooks[i].endNow == hooks.endNow) {
            return;
        }
    }
    if (count == kMaxHooks) {
        std::terminate();  // a fixed, small number of kinds of work register: a programming error
    }
    gHooks[count] = hooks;
    gHookCount.store(count + 1, std::memory_order_release);
}

void installTerminationHandlers() {
    if (gWakePipe[0] < 0 && ::pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gWakePipe[0] = gWakePipe[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // as signal() gives: a waiting read or write goes on
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

int pendingTerminationSignal() noexcept { return gSignal.load(); }

int terminationWakeDescriptor() noexcept { return gWakePipe[0]; }

void endRegisteredWorkNow() {
    const int count = gHookCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (gHooks[i].endNow != nullptr) {
            gHooks[i].endNow();
        }
    }
}
