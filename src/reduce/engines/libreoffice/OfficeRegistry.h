#pragma once

// Every office process and private profile of this program, for ending them all at once: from
// a signal handler, or when the program is about to stop at once. Internal to the engine.

#include <sys/types.h>

#include <QString>

namespace lo {

// The process group of a started office, registered until it is seen to have ended.
void registerGroup(pid_t pgid);
void unregisterGroup(pid_t pgid);

// The private profile of an office, registered while it exists.
void registerProfile(const QString& path);
void unregisterProfile(const QString& path);

// Kills every office process this program started. Async-signal-safe: for signal handlers.
void killAllNow() noexcept;
// Kills them all and removes their private profiles: for ending the program at once.
void endAllNow();

}  // namespace lo
