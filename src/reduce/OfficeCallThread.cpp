#include "reduce/OfficeCallThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// What the caller and the call's thread share. It outlives both sides' use of it.
struct CallState {
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::mutex mutex;
    std::condition_variable finished;
};

}  // namespace

OfficeCallThread::OfficeCallThread() : context_(new QObject) {
    thread_.setObjectName(QStringLiteral("office calls"));
    context_->moveToThread(&thread_);
    thread_.start();
}

OfficeCallThread::~OfficeCallThread() {
    thread_.quit();
    thread_.wait();
    delete context_;
}

void OfficeCallThread::runErased(const std::function<void()>& call) {
    if (QThread::currentThread() == &thread_) {
        call();  // a call made from within a call
        return;
    }
    auto state = std::make_shared<CallState>();
    // The caller's dispatcher lives as long as its thread, so waking it is always safe.
    QAbstractEventDispatcher* callerLoop = QAbstractEventDispatcher::instance();
    QMetaObject::invokeMethod(
        context_,
        [state, &call, callerLoop] {
            try {
                call();
            } catch (...) {
                state->error = std::current_exception();
            }
            {
                std::lock_guard lock(state->mutex);
                state->done.store(true);
            }
            state->finished.notify_all();
            if (callerLoop) {
                callerLoop->wakeUp();
            }
        },
        Qt::QueuedConnection);
    if (callerLoop) {
        while (!state->done.load()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    } else {
        // No event loop to keep turning: simply wait.
        std::unique_lock lock(state->mutex);
        state->finished.wait(lock, [&] { return state->done.load(); });
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
}
