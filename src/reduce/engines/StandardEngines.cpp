/*
 * Builds the engine the program works with: the three in-process engines, the OOXML one taking the
 * keep-formats setting, go with the LibreOffice engine to makeChosenEngine under the user's
 * choice.
 */
#include "reduce/engines/StandardEngines.h"

#include <vector>

#include "reduce/WorkingCopy.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ods/OdsEngine.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/engines/xls/XlsEngine.h"

std::unique_ptr<SpreadsheetEngine> makeStandardEngine(const EngineSettings& settings) {
    std::vector<std::unique_ptr<SpreadsheetEngine>> inProcess;
    OoxmlOptions ooxml;
    ooxml.keepFormats = settings.keepFormats;
    inProcess.push_back(makeOoxmlEngine(ooxml));
    inProcess.push_back(makeOdsEngine());
    inProcess.push_back(makeXlsEngine());
    return makeChosenEngine(settings.choice, makeLibreOfficeEngine(), std::move(inProcess));
}

std::unique_ptr<SpreadsheetEngine> makeOfficeEngine() { return makeLibreOfficeEngine(); }

// Clears what runs that no longer run left behind, both working copies and office files.
void removeLeftoversOfDeadRuns() {
    removeWorkingCopiesOfDeadRuns(workingCopyFolder());
    removeOfficeFilesOfDeadRuns();
}
