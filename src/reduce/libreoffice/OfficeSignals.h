#pragma once

// Installs SIGINT / SIGTERM / SIGHUP handlers that end every office process of this program at
// once. The program then finds the signal in pendingTerminationSignal() and stops after its
// objects have cleaned up; a second signal stops it immediately.
void installOfficeCleanupOnSignals();
int pendingTerminationSignal() noexcept;

// Ends every office process of this program now (async-signal-safe).
void killAllOfficeProcesses() noexcept;

// Ends every office process of this program and removes their private profiles: for a program
// that is about to stop at once.
void endAllOfficeProcesses();
