#pragma once

// One way for both programs to end on SIGINT, SIGTERM and SIGHUP, whatever engine is at work.
//
// Whatever must not outlive the program (child processes and their private folders) registers
// hooks here. On the first signal the handler kills what registered at once, records the
// signal and wakes terminationWakeDescriptor(); the program then stops on its own thread after
// its objects have cleaned up (pendingTerminationSignal()). A second signal stops it at once.

struct TerminationHooks {
    // Ends the work now; async-signal-safe, for the signal handler.
    void (*killNow)() noexcept = nullptr;
    // Ends the work and removes what it left: for a program about to stop at once.
    void (*endNow)() = nullptr;
};

// Registers hooks once; the same hooks given again are ignored. Safe before or after install.
void addTerminationHooks(TerminationHooks hooks);

// Installs the handlers. Call once, early in main().
void installTerminationHandlers();

// The signal that asked the program to stop, 0 while none did.
int pendingTerminationSignal() noexcept;

// A descriptor that becomes readable when a signal arrives (for an event loop); -1 before
// installTerminationHandlers() or when no pipe could be made.
int terminationWakeDescriptor() noexcept;

// Runs every registered endNow hook: for a program about to stop at once.
void endRegisteredWorkNow();
