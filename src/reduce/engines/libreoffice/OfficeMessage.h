#pragma once

#include <QString>

// The office's own error text made fit for a user: no source locations, no hexadecimal codes,
// no internal names and no file URLs, but what happened in words.
QString plainOfficeMessage(const QString& raw);
