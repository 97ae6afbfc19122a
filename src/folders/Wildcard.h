#pragma once

#include <QString>

// Matches a file name against a pattern in which "*" stands for any run of characters and
// "?" for exactly one; letter case is ignored and every other character stands for itself.
// "*.*" matches every name, also one without a dot.
bool MatchesWildcard(const QString& name, const QString& pattern);
