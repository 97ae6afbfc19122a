#pragma once

// The names the desktop knows the program's windows by: the application name, which X11 gives
// the windows as their class (the desktop entry's StartupWMClass), and the desktop file name,
// which Wayland gives them as their application id. Both must match the installed desktop
// entry, or docks show a second, generic icon for the running program. Call after the
// application object exists.
void setProgramIdentity();
