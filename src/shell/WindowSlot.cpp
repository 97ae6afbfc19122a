#include "shell/WindowSlot.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

WindowSlot::WindowSlot(const QString& folder) {
    for (int number = 0; number < kSlots; ++number) {
        auto lock = std::make_unique<QLockFile>(windowSlotFile(folder, number));
        // A copy of the program may run for days: only a lock whose program has ended is stale,
        // never one that is merely old.
        lock->setStaleLockTime(0);
        if (lock->tryLock()) {
            number_ = number;
            lock_ = std::move(lock);
            return;
        }
    }
}

WindowSlot::~WindowSlot() { release(); }

void WindowSlot::release() {
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

QString windowSlotFile(const QString& folder, int number) {
    // The user's number in the name keeps users apart when the folder is shared.
    return QDir(folder).filePath(
        QStringLiteral("quillmarsh-%1-window-%2.lock").arg(::getuid()).arg(number));
}

QString windowSlotFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}
