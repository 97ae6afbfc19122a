#pragma once

#include <QString>

// The folder of the working copies: TEMP when set and not empty, else the system's.
QString workingCopyFolder();

// When the working folder has no room left for the work on a source of sourceBytes (less than
// twice its size and a megabyte free), says so, for a failure's description: "The temporary
// folder … is full (… free)". Empty otherwise: the failure has another cause.
QString fullWorkingFolderNote(const QString& folder, qint64 sourceBytes);

// The source's extension as the run takes it: the text after the last "." of its file name.
// Throws DescribedError for a name without one.
QString workingCopyExtension(const QString& sourcePath);

// Draws a fresh working-copy path, folder + "/tovrel" + eight digits 1 to 9 + "." + extension,
// and reserves it by creating the file exclusively, readable by the user only. A name that is
// taken is drawn anew. Throws DescribedError when no file can be created there.
QString reserveWorkingCopy(const QString& folder, const QString& extension);

// Working copies are recorded per run in the working folder (quillmarsh-<pid>.working), so that
// what a run leaves when it is killed can be found again. Records the file now at path; call it
// again after the file has been replaced.
void recordWorkingCopy(const QString& path);

// Removes the working copies that runs which no longer run left in folder (only files that are
// still the very ones recorded), and their records. Never touches a live run's files.
void removeWorkingCopiesOfDeadRuns(const QString& folder);

// For a run that ends, however: removes the working copies it recorded that are still there
// (only the very files recorded) and its record.
void forgetWorkingCopies(const QString& folder);
