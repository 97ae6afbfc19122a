#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "reduce/SpreadsheetAutomation.h"

// Which engine reduces a workbook: the first in-process engine that takes it and the office for
// the rest (auto), only the in-process engines (native), or only the office (office).
enum class EngineChoice { Auto, Native, Office };

// "auto", "native", "office" (any case); nullopt for anything else.
std::optional<EngineChoice> engineChoiceFromText(const QString& text);

// What the user chose for the engines: who reduces (the setting Engine, --engine), and whether
// the in-process engines leave the workbook's cell formats and named styles as they are (the
// setting KeepFormats, --keep-formats) instead of removing those that nothing kept uses.
struct EngineSettings {
    EngineChoice choice = EngineChoice::Auto;
    bool keepFormats = false;
};

// A setting that is on or off: "true", "yes", "on" or "1" (any case) is on, anything else off.
bool switchFromText(const QString& text);

// One engine that picks per workbook, knowing the others only through the interface. An
// application decides when a workbook is opened, so an office is started only for a workbook
// that goes to the office, and reports the name of the engine that opened it.
//
// Under auto, the in-process engines whose format the file's extension names are tried in
// order; the first that does not decline it (WorkbookNotTaken) takes it, and a workbook they all
// decline goes to the office. Any other failure (a damaged package) is the file's error. Under
// native, a file that no engine names by its extension is offered to every in-process engine,
// and a file they all decline is an error. The office answers applicationName() and
// attachToRunning(), so the warning about a running office stays the office's.
std::unique_ptr<SpreadsheetEngine> makeChosenEngine(
    EngineChoice choice, std::unique_ptr<SpreadsheetEngine> office,
    std::vector<std::unique_ptr<SpreadsheetEngine>> inProcess);
