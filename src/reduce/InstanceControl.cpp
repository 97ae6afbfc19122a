/*
 * Checks made around the office engine before and during a run, all through the SpreadsheetEngine
 * interface. One checks that an instance can be created, one detects the user's own running
 * application and asks the user whether to go on, and one opens a file in a fresh instance after
 * checking that the source is readable. Messages to the user go through ShellDialogs.
 */
#include "reduce/InstanceControl.h"

#include "reduce/SourceCheck.h"
#include "shell/ShellDialogs.h"

QString excelNotInstalledText() {
    return QStringLiteral(
        "Error 842001. A normal instance of Excel could not be created.\r\n\r\n"
        "1. Please make sure Excel is installed on this computer.\r\n\r\n"
        "2. Please open Excel normally and make sure a blank spreadsheet opens immediately without "
        "any interrupting window (such as an Excel file recovery window).\r\n\r\n"
        "3. Please make sure that when you double-click on a XLS or XLSX file that Excel opens "
        "normally without any interrupting messages.\r\n\r\n"
        "4. All versions of Excel are supported by this software except for the rare Excel "
        "Starter and Student editions.");
}

QString excelOpenWarningText() {
    return QStringLiteral(
        "LibreOffice may be open. It is recommended that you close LibreOffice first.\r"
        "Use File > Exit LibreOffice (Ctrl+Q), or end soffice.bin in the system monitor, if "
        "necessary.\r\n\r\n"
        "Would you like to proceed anyway?");
}

bool CheckExcelInstalled(SpreadsheetEngine& engine, ShellDialogs& dialogs) {
    bool created = false;
    try {
        // The created application is a temporary and is destroyed at the end of this statement.
        created = engine.createApplication() != nullptr;  // released at once: the check keeps none
    } catch (const ApplicationNotInstalled&) {
        // The in-process engines read every everyday format; a workbook that needs the office
        // says so when its turn comes.
        return true;
    } catch (...) {
        // Any other exception counts like a null result: the troubleshooting box is shown and
        // false is returned.
        created = false;
    }
    if (!created) {
        dialogs.messageBox(excelNotInstalledText(), MessageButtons::Ok, MessageIcon::None);
    }
    return created;
}

bool IsExcelRunning(SpreadsheetEngine& engine) {
    try {
        auto running = engine.attachToRunning();
        // An attached application that reports a name other than the engine's own counts as not
        // running.
        return running && running->name() == engine.applicationName();
    } catch (...) {
        return false;
    }
}

bool WarnIfExcelOpen(SpreadsheetEngine& engine, ShellDialogs& dialogs) {
    if (!IsExcelRunning(engine)) {
        return false;
    }
    // Only an explicit No stops the run, and Yes goes on.
    return dialogs.messageBox(excelOpenWarningText(), MessageButtons::YesNo, MessageIcon::None) ==
           MessageAnswer::No;
}

std::unique_ptr<SpreadsheetApplication> OpenWorkbookInExcel(SpreadsheetEngine& engine,
                                                            const QString& path) {
    // A file that cannot be a workbook costs no office start.
    checkSourceReadable(path);
    // If openWorkbook throws, the application is destroyed while the exception leaves.
    auto application = engine.createApplication();
    // The test is on the end of the whole path and is case-sensitive: "Book.xlt" opens for
    // editing, while "Book.XLT" and "Book.xltx" do not.
    application->openWorkbook(path, path.endsWith(QLatin1String("xlt"), Qt::CaseSensitive));
    return application;
}
