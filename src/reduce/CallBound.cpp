#include "reduce/CallBound.h"

#include <QtGlobal>

std::chrono::milliseconds callBound() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUILLMARSH_CALL_BOUND", &ok);
    // A value that is no positive number of seconds counts as not given.
    return std::chrono::seconds(ok && seconds > 0 ? seconds : 120);
}
