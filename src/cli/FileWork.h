#pragma once

#include <QString>

#include "cli/FileOutcome.h"
#include "cli/SourceFiles.h"
#include "reduce/SpreadsheetAutomation.h"

class ProtectedFiles;

// Reduces one workbook in an application of its own: opens it, trims every sheet, saves a
// working copy, measures it and copies it to file.destination, never over one of sources. For a
// check (no destination) the working copy is only measured. The working copy never outlives the
// call, whatever fails; the source is never written. The outcome's texts are as shown (see
// escapeOutcomeTexts).
FileOutcome reduceFile(const SourceFile& file, bool check, SpreadsheetEngine& engine,
                       const ProtectedFiles& sources);
