#pragma once

#include <QString>
#include <chrono>
#include <memory>

#include "reduce/CallBound.h"
#include "reduce/SpreadsheetAutomation.h"

// The name our applications report, and the one a running user office is known by.
inline constexpr const char* kLibreOfficeName = "LibreOffice";

struct LibreOfficeOptions {
    // The soffice start script; QUILLMARSH_SOFFICE overrides the installed one.
    QString sofficePath = defaultSofficePath();
    // How long one call into the office may take before the office is ended (see CallBound.h).
    std::chrono::milliseconds callBound = ::callBound();
    // The pause of wait().
    std::chrono::milliseconds waitDuration = std::chrono::seconds(1);

    static QString defaultSofficePath();
};

// The real engine: each application is a private LibreOffice process of its own.
std::unique_ptr<SpreadsheetEngine> makeLibreOfficeEngine(LibreOfficeOptions options = {});

// Removes what offices of runs of ours that were killed left in the temporary folder (their
// private profiles and pipe sockets). A running program's, or another user's, stay.
void removeOfficeFilesOfDeadRuns();
