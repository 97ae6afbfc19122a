#pragma once

#include <QString>

#include "shell/ProtectedFiles.h"

// Copies source to destination, replacing a file there: the copy is written as a new file beside
// the target and renamed over it, so a failure never leaves half a file and a symbolic link at
// the target is replaced as a link (what it points to is never written). Throws DescribedError
// on a missing source, a read-only target, a destination that is not a file path, and a target
// entry that is the source itself or one of the protected files. Paths may hold bytes that are
// not valid UTF-8 (see FileNameBytes.h).
void copyFileReplacing(const QString& source, const QString& destination,
                       const ProtectedFiles& protectedFiles = {});
