#pragma once

#include <QString>

// The folder of the working copies: TEMP when set and not empty, else the system's.
QString workingCopyFolder();

// The source's extension as the run takes it: the text after the last "." of the whole path.
QString workingCopyExtension(const QString& sourcePath);

// Draws a fresh working-copy path, folder + "/tovrel" + eight digits 1 to 9 + "." + extension,
// and reserves it by creating the file exclusively, readable by the user only. A name that is
// taken is drawn anew. Throws DescribedError when no file can be created there.
QString reserveWorkingCopy(const QString& folder, const QString& extension);
