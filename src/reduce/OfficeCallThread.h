#pragma once

#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// A thread of its own for calls into an office. run() hands a call to that thread and, until it
// returns, keeps the caller's event loop turning: windows repaint, timers fire and clicks are
// handled while the office works, starts, ends or waits. Calls run one at a time, in the order
// they are made, always on the same thread, so an office's objects never change threads. A
// failure of the call is rethrown to the caller.
class OfficeCallThread {
  public:
    OfficeCallThread();
    ~OfficeCallThread();
    OfficeCallThread(const OfficeCallThread&) = delete;
    OfficeCallThread& operator=(const OfficeCallThread&) = delete;

    template <typename Call>
    decltype(auto) run(Call&& call) {
        using Result = std::invoke_result_t<Call&>;
        if constexpr (std::is_void_v<Result>) {
            runErased([&] { call(); });
        } else if constexpr (std::is_reference_v<Result>) {
            std::remove_reference_t<Result>* result = nullptr;
            runErased([&] { result = &call(); });
            return static_cast<Result>(*result);
        } else {
            std::optional<Result> result;
            runErased([&] { result.emplace(call()); });
            return Result(std::move(*result));
        }
    }

  private:
    void runErased(const std::function<void()>& call);

    QThread thread_;
    QObject* context_;  // lives on thread_: what the calls are queued to
};
