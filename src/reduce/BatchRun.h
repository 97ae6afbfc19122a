#pragma once

#include <QString>
#include <functional>

class ReduceProgress;
class ShellDialogs;
class SpreadsheetEngine;

// What the run needs of the main window.
class BatchMainWindow {
  public:
    virtual ~BatchMainWindow() = default;

    // The queued workbooks, numbered from 1.
    virtual int queuedFileCount() = 0;
    virtual QString queuedFile(int number) = 0;

    virtual void setMousePointer(int pointer) = 0;
    // ProgressBar1: its value and the text shown on it.
    virtual void setOverallValue(int percent) = 0;
    virtual void setOverallText(const QString& text) = 0;
    // Where the trim reports.
    virtual ReduceProgress& trimProgress() = 0;
    virtual void yield() = 0;
    virtual void hideWindow() = 0;
};

// What the run needs of the results window. Rows are numbered from 1.
class BatchResults {
  public:
    virtual ~BatchResults() = default;

    virtual void removeAllRows() = 0;
    // Replaces the working-copy paths with an empty list.
    virtual void newWorkingCopyList() = 0;
    // Adds a row for a source workbook; returns its number.
    virtual int addRow(const QString& sourcePath) = 0;
    virtual void setSizeBefore(int row, const QString& sizeText) = 0;
    virtual void setSizeAfter(int row, const QString& sizeText) = 0;
    // The row's copy is larger than its source; reason says why that can be, when known.
    virtual void markLarger(int row, const QString& reason) = 0;
    // Records the working copy made from sourcePath; saving pairs the two.
    virtual void appendWorkingCopy(const QString& sourcePath, const QString& path) = 0;
    virtual void showWindow() = 0;
};

struct BatchRunServices {
    SpreadsheetEngine& engine;
    ShellDialogs& dialogs;
    BatchMainWindow& mainWindow;
    // The results window; its first use loads it without showing it.
    std::function<BatchResults&()> results;
    // The folder the working copies go to.
    std::function<QString()> workingFolder;
};

// "Start Reducing": every queued workbook is measured, opened in a new office instance of its
// own, trimmed, saved as a working copy in the temporary folder and measured again; the results
// window then shows them all in place of the main window.
class BatchRun {
  public:
    explicit BatchRun(BatchRunServices services);
    ~BatchRun();

    void PushButton2_Click();

    // True while a run is in progress: a second click (possible while the run lets window
    // events through) starts nothing.
    bool mReducing = false;

  private:
    void reduceFile(class StepRunner& run, int i);

    BatchRunServices services_;
};
