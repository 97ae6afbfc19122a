#pragma once

#include <QString>

// The file name a reduced copy is saved under: the source's file name with "-reduced." in
// place of its last ".". Throws DescribedError for a name without ".".
QString savedNameFor(const QString& sourcePath);

// The extension of the source's own file name: the text after its last ".". Throws
// DescribedError for a name without ".", which has no saved name either.
QString sourceExtension(const QString& sourcePath);
