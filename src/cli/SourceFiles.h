#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One file a run works on.
struct SourceFile {
    // The name to report: the argument, or for a file found in a folder the folder's argument
    // followed by the file's path below it.
    QString source;
    // The absolute path.
    QString path;
    // Why the argument cannot be worked on; empty when it can.
    QString error;
    // Where the reduced copy goes (see ResultPlan.h); empty for a check or an error.
    QString destination;
};

// The files that the arguments name, in order. Names are taken by their bytes (see
// shell/FileNameBytes.h), also in folder trees. A file is taken as it stands. With recursive, a
// folder stands for the files of its whole tree that match "*." + one of the extensions, chosen
// as "Add All Excel File(s) In Folder" chooses them (folder by folder, level by level, by name
// inside a folder; no "~" names, no plain hidden files); without, a folder is an error. A folder
// of the tree that cannot be read, and a matching file that cannot be read, come with an error:
// nothing is skipped without a word.
//
// So that running again gives the same files, a tree leaves out resultsFolder (where the results
// go) with everything below it when that folder lies inside the tree, and a "NAME-reduced.EXT"
// beside a "NAME.EXT" it takes: both hold results of an earlier run.
QList<SourceFile> sourceFilesFrom(const QStringList& arguments, bool recursive,
                                  const QStringList& extensions,
                                  const QString& resultsFolder = QString());
