#pragma once

#include <QString>

// Checks, before any office is started for it, that a workbook file can be read and holds
// something. Throws DescribedError with the system's reason otherwise.
void checkSourceReadable(const QString& path);
