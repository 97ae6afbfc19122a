#pragma once

#include <QString>

// The folder that holds the program's resources (cursor files, skin, samples, user guide) for
// a program that lies in programFolder: the installed data folder when the program is an
// installed one, found relative to programFolder; otherwise programFolder itself, where the
// build puts the resources beside the programs.
QString resourceFolder(const QString& programFolder);
