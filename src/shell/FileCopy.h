#pragma once

#include <QString>

// Copies source to destination, replacing a file there: the copy is written beside the target
// and renamed over it, so a failure never leaves half a file. Throws DescribedError on a
// missing source, a read-only target or a destination that is not a file path.
void copyFileReplacing(const QString& source, const QString& destination);
