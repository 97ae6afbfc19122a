#pragma once

#include <QString>
#include <memory>

#include "reduce/SpreadsheetAutomation.h"

class ShellDialogs;

// The troubleshooting text shown when no office instance can be created.
QString excelNotInstalledText();
// The question asked before a run while the user's own office is open.
QString excelOpenWarningText();

// Tries once to create an instance. Returns true when that worked; otherwise shows the
// troubleshooting box and returns false, and the caller ends the program.
bool CheckExcelInstalled(SpreadsheetEngine& engine, ShellDialogs& dialogs);

// True when the user runs the application themselves. Every failure counts as false.
bool IsExcelRunning(SpreadsheetEngine& engine);

// Asks whether to run while the user's application is open. True means stop, false go on.
bool WarnIfExcelOpen(SpreadsheetEngine& engine, ShellDialogs& dialogs);

// Opens path in a new instance; the workbook is the instance's last one. A name ending in
// lower-case "xlt" opens the template itself for editing. An instance made before a failed
// open ends with the failure.
std::unique_ptr<SpreadsheetApplication> OpenWorkbookInExcel(SpreadsheetEngine& engine,
                                                            const QString& path);
