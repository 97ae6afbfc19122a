#pragma once

#include <QString>

// A name (or any text holding names) made safe for one line of output, as `ls -b` shows names:
// "\" becomes "\\", TAB "\t", newline "\n", and every other control character (C0, DEL, C1)
// and every byte that is not valid UTF-8 becomes "\ooo", the octal value of each of its bytes.
// Everything else, spaces and non-ASCII letters included, stays as it is.
QString escapedName(const QString& text);
