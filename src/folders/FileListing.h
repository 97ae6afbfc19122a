#pragma once

#include <QString>
#include <QStringList>

// The names (without folder) of the files in folder whose names match the wildcard pattern
// (see MatchesWildcard), hidden files included, in directory order (by name, ignoring case).
// Only names for which FileIsPresent holds are returned, so never a subfolder. The folder may
// end with "/" or not. Empty for a missing folder and when nothing matches.
QStringList ListFiles(const QString& folder, const QString& pattern);
