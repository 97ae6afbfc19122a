#include "reduce/engines/libreoffice/OfficeRegistry.h"

#include <signal.h>

#include <QDir>
#include <QStringList>
#include <array>
#include <atomic>
#include <mutex>

#include "reduce/engines/libreoffice/OfficeProfile.h"

namespace lo {

namespace {

// Process groups of the running offices, for killAllNow() from a signal handler.
constexpr std::size_t kMaxOffices = 64;
std::array<std::atomic<pid_t>, kMaxOffices> gOfficeGroups{};

// Private profiles of the running offices, for endAllNow().
std::mutex gProfilesMutex;
QStringList gProfiles;

}  // namespace

void registerGroup(pid_t pgid) {
    for (auto& slot : gOfficeGroups) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pgid)) {
            return;
        }
    }
}

void unregisterGroup(pid_t pgid) {
    for (auto& slot : gOfficeGroups) {
        pid_t expected = pgid;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

void registerProfile(const QString& path) {
    std::lock_guard lock(gProfilesMutex);
    gProfiles.append(path);
}

void unregisterProfile(const QString& path) {
    std::lock_guard lock(gProfilesMutex);
    gProfiles.removeAll(path);
}

void killAllNow() noexcept {
    for (auto& slot : gOfficeGroups) {
        const pid_t pgid = slot.load();
        if (pgid > 0) {
            ::kill(-pgid, SIGKILL);
        }
    }
}

void endAllNow() {
    killAllNow();
    std::lock_guard lock(gProfilesMutex);
    for (const QString& profile : gProfiles) {
        removeSingleInstanceSocket(profile);
        QDir(profile).removeRecursively();
    }
    gProfiles.clear();
    removePreparedProfile();
    // Every office of this program is gone, and so is the use of their pipes' sockets.
    removeOwnPipeSockets();
}

}  // namespace lo
