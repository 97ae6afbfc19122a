#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "shell/DescribedError.h"

// A failed automation call. The description is the office's own message where there is one.
class AutomationError : public DescribedError {
  public:
    using DescribedError::DescribedError;
};

// This engine does not take this workbook (not a format it reads, or a form of it that it does
// not know, such as an encrypted package), although another engine may well take it. Thrown by
// openWorkbook before anything is changed; the chooser then tries the next engine.
class WorkbookNotTaken : public AutomationError {
  public:
    using AutomationError::AutomationError;
};

// A workbook's cell formats and named styles, counted.
struct FormatCounts {
    int cellFormats = 0;
    int namedStyles = 0;

    bool operator==(const FormatCounts&) const = default;
};

// What the last save did with the workbook's cell formats and named styles: how many there were
// and are, when the engine looked at them, and why it left them as they are, when it did.
struct FormatReport {
    std::optional<FormatCounts> before;
    std::optional<FormatCounts> after;
    QString leftAsTheyAre;
};

// The engine's application is not installed on this machine at all. Only the workbooks that
// engine alone reads need it, so it is said per workbook rather than at start.
class ApplicationNotInstalled : public AutomationError {
  public:
    using AutomationError::AutomationError;
};

// One worksheet of an open workbook. Rows and columns are numbered from 1.
class Worksheet {
  public:
    virtual ~Worksheet() = default;

    // The sheet's name, as the workbook shows it.
    virtual QString name() = 0;

    // Row of the last filled cell in row order. Throws when the sheet holds nothing.
    virtual int lastFilledRow() = 0;
    // Column of the last filled cell in column order. Throws when the sheet holds nothing.
    virtual int lastFilledColumn() = 0;

    // Last row and column of the used range (content and formatting), read afresh each time.
    virtual int lastUsedRow() = 0;
    virtual int lastUsedColumn() = 0;

    // Makes count whole rows (columns) from firstRow (firstColumn) on as if they had never been
    // used: no formatting, default size, shown, ungrouped, no manual break. Nothing moves, so no
    // formula, name, chart source or other reference anywhere in the workbook changes. Throws
    // when the application refuses (a protected sheet).
    virtual void clearRows(int firstRow, int count) = 0;
    virtual void clearColumns(int firstColumn, int count) = 0;
};

// An open workbook. Worksheets are numbered from 1.
class Workbook {
  public:
    virtual ~Workbook() = default;

    virtual int worksheetCount() = 0;
    virtual std::unique_ptr<Worksheet> worksheet(int index) = 0;

    // Writes the workbook, in the format it was opened in, to path only; the source file is
    // never written. Nothing is left at path when the save fails.
    virtual void saveAs(const QString& path) = 0;

    // When the last save had to use another format than the workbook was opened in (an old
    // format that cannot be written any more), says which, for the user; empty otherwise.
    virtual QString savedFormatNote() { return {}; }

    // What the last save did with the cell formats and named styles; nothing known for an engine
    // that saves them as they are.
    virtual FormatReport savedFormats() { return {}; }

    // The size in bytes saveAs would write, worked out without writing anything (the formats'
    // report then tells what that save would do); none when only a save can tell. Throws
    // AutomationError as saveAs does.
    virtual std::optional<qint64> measureSave() { return std::nullopt; }

    // Why a saved copy can come out larger than its source although only surplus went (an engine
    // that writes the whole workbook anew in its own way); empty for one that keeps every other
    // byte.
    virtual QString largerCopyReason() { return {}; }
};

// One running spreadsheet application. Workbooks are numbered from 1; the application owns
// them, and they stay valid until it quits or is destroyed.
class SpreadsheetApplication {
  public:
    virtual ~SpreadsheetApplication() = default;

    // The application's name (its default property).
    virtual QString name() = 0;

    // Opens a workbook as the last of the application's workbooks. editable opens a template
    // itself for editing instead of a new workbook made from it. Throws WorkbookNotTaken for a
    // workbook this engine does not take, AutomationError for any other failure.
    virtual Workbook& openWorkbook(const QString& path, bool editable) = 0;

    virtual int workbookCount() = 0;
    virtual Workbook& workbook(int index) = 0;

    // Pauses for about a second.
    virtual void wait() = 0;

    // Ends the application; its workbooks are not saved.
    virtual void quit() = 0;
};

// Makes application objects: a new private one, or one for the user's running application.
class SpreadsheetEngine {
  public:
    virtual ~SpreadsheetEngine() = default;

    // The name that this engine's applications report.
    virtual QString applicationName() const = 0;

    // True when the path's extension names a format this engine is meant for. The chooser
    // tries an engine first for such files; the engine may still decline one when it opens it
    // (WorkbookNotTaken).
    virtual bool readsFormatOf(const QString& path) const {
        (void)path;
        return true;
    }

    // A new, invisible application of its own. Throws when none can be started.
    virtual std::unique_ptr<SpreadsheetApplication> createApplication() = 0;

    // The application the user is running. Throws when none is running.
    virtual std::unique_ptr<SpreadsheetApplication> attachToRunning() = 0;
};
