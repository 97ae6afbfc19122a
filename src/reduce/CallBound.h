#pragma once

#include <chrono>

// How long one call into an office may take before the office is ended, and how long a worker
// process of quillmarsh-reduce may stay silent before it is ended: 120 seconds, or the whole
// seconds that QUILLMARSH_CALL_BOUND gives (for a slow machine, or a test that cannot wait).
std::chrono::milliseconds callBound();
