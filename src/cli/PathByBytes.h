#pragma once

#include <QString>

// Questions about a path asked of the system by the path's own bytes (see
// shell/FileNameBytes.h), so that names that are not UTF-8 are answered for as well.

// True when path names a folder (following links).
bool isFolderPath(const QString& path);

// True when path names a regular file (following links).
bool isRegularFilePath(const QString& path);

// path made absolute against the current folder, cleaned of "." and "..".
QString absolutePathOf(const QString& path);
