#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "reduce/SpreadsheetAutomation.h"

// A worksheet of an engine that reads the file itself: the cut only ever leaves out what lies
// after the filled block, so a clear must start after the last filled row (column) and reach the
// end of the used range. A subclass says what its pass over the sheet found and keeps the cut.
class InProcessWorksheet : public Worksheet {
  public:
    int lastFilledRow() override;
    int lastFilledColumn() override;
    void clearRows(int firstRow, int count) override;
    void clearColumns(int firstColumn, int count) override;

  protected:
    // What the pass found; 0 rows filled for a sheet without a filled cell.
    virtual int filledRows() const = 0;
    virtual int filledColumns() const = 0;
    virtual bool isProtected() const = 0;
    // Moves the cut so that rows (columns) after last go.
    virtual void cutRowsAfter(int last) = 0;
    virtual void cutColumnsAfter(int last) = 0;
    // The engine's name, for the messages of a refused clear.
    virtual QString engineName() const = 0;

  private:
    void requireFilled() const;
    void refuseIfProtected() const;
    void checkClear(int first, int count, int lastFilled, int lastUsed, const char* what) const;
};

// Throws for a worksheet number (from 1) that a workbook of count worksheets does not have.
void requireWorksheet(int index, int count);

// The application of such an engine: an object of its own, as an office's would be, holding the
// workbooks it opened. openWorkbook reads a workbook with the given function, which throws
// WorkbookNotTaken for one to hand to another engine.
class InProcessApplication : public SpreadsheetApplication {
  public:
    using Opener = std::function<std::unique_ptr<Workbook>(const QString& path)>;

    InProcessApplication(QString name, Opener open, std::chrono::milliseconds waitDuration);

    QString name() override { return name_; }
    // A template opens as itself: the file is read, never instantiated.
    Workbook& openWorkbook(const QString& path, bool editable) override;
    int workbookCount() override { return int(workbooks_.size()); }
    Workbook& workbook(int index) override;
    // Nothing runs in the background that would need a pause, unless one is asked for.
    void wait() override;
    void quit() override;

  private:
    void requireRunning() const;

    QString name_;
    Opener open_;
    std::chrono::milliseconds waitDuration_;
    std::vector<std::unique_ptr<Workbook>> workbooks_;
    bool quit_ = false;
};

// An engine that reads files itself: the extensions of the formats it is meant for, and how it
// opens one. It has no application running on its own to attach to.
class InProcessEngine : public SpreadsheetEngine {
  public:
    // name is what its applications report; shortName names it in messages ("OOXML engine").
    InProcessEngine(QString name, QString shortName, QStringList extensions,
                    InProcessApplication::Opener open, std::chrono::milliseconds waitDuration);

    QString applicationName() const override { return name_; }
    bool readsFormatOf(const QString& path) const override;
    std::unique_ptr<SpreadsheetApplication> createApplication() override;
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override;

  private:
    QString name_;
    QString shortName_;
    QStringList extensions_;
    InProcessApplication::Opener open_;
    std::chrono::milliseconds waitDuration_;
};
