#pragma once

#include <QString>

// Checks, before any office is started for it, that a workbook file can be read, holds
// something and is in a format that can be written again. Throws AutomationError with the
// reason otherwise.
void checkSourceReadable(const QString& path);
