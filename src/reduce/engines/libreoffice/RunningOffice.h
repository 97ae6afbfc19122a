#pragma once

// True when the current user runs a LibreOffice process (its executable is the office binary)
// that is not one of this program's private instances.
bool userOfficeRunning();
