#include "reduce/engines/libreoffice/CallWatchdog.h"

#include <utility>

namespace lo {

CallWatchdog::CallWatchdog(std::function<void()> expire)
    : expire_(std::move(expire)), thread_([this](std::stop_token stop) { watch(stop); }) {}

// std::jthread's destructor asks the thread to stop (which wakes its waits) and joins it.
CallWatchdog::~CallWatchdog() = default;

void CallWatchdog::arm(std::chrono::steady_clock::duration bound) {
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        expired_ = false;
        deadline_ = std::chrono::steady_clock::now() + bound;
    }
    wake_.notify_all();
}

bool CallWatchdog::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    return expired_;
}

void CallWatchdog::watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!armed_) {
            wake_.wait(lock, stop, [this] { return armed_; });
            continue;
        }
        // Until the deadline, unless the call is disarmed or another one armed before then.
        const auto deadline = deadline_;
        wake_.wait_until(lock, stop, deadline,
                         [this, deadline] { return !armed_ || deadline_ != deadline; });
        if (!stop.stop_requested() && armed_ && deadline_ == deadline &&
            std::chrono::steady_clock::now() >= deadline) {
            // The call is stuck: ending the process makes it return with an error.
            expired_ = true;
            armed_ = false;
            expire_();
        }
    }
}

}  // namespace lo
