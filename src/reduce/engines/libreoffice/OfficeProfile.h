#pragma once

// The offices' private profiles: the settings of a new one, the prepared profile that later
// offices start from, and the sweep of the profiles and pipe sockets that programs which no
// longer run have left. Internal to the engine.

#include <QString>

namespace lo {

// The QTemporaryDir template for a new private profile, named after this program. First removes
// the profiles and pipe sockets of programs that no longer run.
QString newProfileTemplate();

// Removes the profiles and pipe sockets that programs of ours which no longer run left behind.
void removeAbandonedProfiles();

// Makes userDir the user folder of a new profile with our settings; throws AutomationError when
// they cannot be written.
void writeNewProfile(const QString& userDir);

// Copies the prepared profile's user folder to userDir; false (and nothing left at userDir) when
// there is none or the copy fails.
bool copyPreparedProfile(const QString& userDir);

// Keeps a copy of a profile that an office has just left cleanly, unless one is kept already.
void keepAsPreparedProfile(const QString& userDir);

// Removes the prepared profile now; it also leaves with the program.
void removePreparedProfile();

// Where the office makes the socket of a pipe of this user.
QString pipeSocketPath(const QString& pipeName);

// Removes the pipe sockets of every office of this program.
void removeOwnPipeSockets();

// Removes the socket of the single-instance pipe that an office makes for the profile at
// profilePath. An office that ends by itself removes it; one that is killed leaves it.
void removeSingleInstanceSocket(const QString& profilePath);

}  // namespace lo
