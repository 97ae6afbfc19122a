#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "reduce/SpreadsheetAutomation.h"

// Which engine reduces a workbook: the native one for Office Open XML workbooks and the office
// for the rest (auto), or one of them for every file.
enum class EngineChoice { Auto, Native, Office };

// "auto", "native", "office" (any case); nullopt for anything else.
std::optional<EngineChoice> engineChoiceFromText(const QString& text);

// True for the extensions the native engine reads: xlsx, xlsm, xltx, xltm, in any case.
bool isNativeExtension(const QString& path);

// One engine that picks per workbook. An application decides when a workbook is opened, so an
// office is started only for a workbook that goes to the office. Under auto, a workbook the
// native engine does not take (strict namespaces, encrypted, a structure it does not know) goes
// to the office; a damaged one is an error. The office engine answers applicationName() and
// attachToRunning(), so the warning about a running office stays the office's.
std::unique_ptr<SpreadsheetEngine> makeChosenEngine(EngineChoice choice,
                                                    std::unique_ptr<SpreadsheetEngine> office,
                                                    std::unique_ptr<SpreadsheetEngine> native);
