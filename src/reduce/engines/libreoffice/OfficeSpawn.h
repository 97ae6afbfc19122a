#pragma once

// Starting an office process: which binary, with which arguments, as our own child that ends
// with us. Internal to the engine.

#include <sys/types.h>

#include <QString>

namespace lo {

// A name for a new office's pipe, unique in this program and named after it, so that the
// sockets a crashed program left can be told apart.
QString newPipeName();

// The binary to start for the office that sofficePath names.
QString officeBinaryFor(const QString& sofficePath);

// Forks and execs binary as a headless office with the profile at profileUrl, accepting on
// pipeName, its temporary files in tempFolder. The office leads a process group of its own and
// is killed when this program dies. Returns its pid; throws AutomationError when the fork fails.
pid_t spawnOffice(const QString& binary, const QString& profileUrl, const QString& pipeName,
                  const QString& tempFolder);

}  // namespace lo
