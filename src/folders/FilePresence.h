#pragma once

#include <QString>

// True exactly when path names an existing regular file that can be opened for reading;
// false for folders, missing files, devices, pipes and every failure. Never creates anything.
bool FileIsPresent(const QString& path);
