#pragma once

#include <QByteArray>

// True when a file name, as the file system stores it, holds a control character (codes
// below 32 or 127 to 159) or bytes that are not valid UTF-8, the file-name encoding; such
// names cannot be shown or passed on faithfully. False for the empty name.
bool HasUnsafeChars(const QByteArray& name);
