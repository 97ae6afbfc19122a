#pragma once

#include <QList>

#include "cli/SourceFiles.h"

class ProtectedFiles;

// Decides, before any office starts, where each file's reduced copy goes (its destination in
// outputFolder). A file whose copy would replace one of the files to reduce (by device and
// inode, whatever the spelling) or the copy of a file before it gets an error instead and is
// not reduced. Every file to reduce is added to sources, for the copying to refuse as well.
void planResults(QList<SourceFile>& files, const QString& outputFolder, ProtectedFiles& sources);
