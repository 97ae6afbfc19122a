#pragma once

// Ends a call into the office that runs past its deadline. Internal to the engine.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace lo {

// One thread that watches one call at a time: armed before the call, disarmed after it. When
// an armed deadline passes, it runs `expire`, which must make the call return (by ending the
// office's process). The thread lives as long as the watchdog: its destructor stops and joins it.
class CallWatchdog {
  public:
    explicit CallWatchdog(std::function<void()> expire);
    ~CallWatchdog();

    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;

    // Watches a call that may take `bound` from now.
    void arm(std::chrono::steady_clock::duration bound);
    // Stops watching it; true when its deadline passed and `expire` ran for it.
    bool disarm();

  private:
    void watch(std::stop_token stop);

    const std::function<void()> expire_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool armed_ = false;
    bool expired_ = false;
    std::chrono::steady_clock::time_point deadline_;
    // Last: it starts when everything above exists, and stops before any of it goes.
    std::jthread thread_;
};

}  // namespace lo
