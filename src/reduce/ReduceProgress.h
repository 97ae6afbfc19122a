#pragma once

#include <QString>

// Where the trim reports its progress: the main window, a test, or the command-line tool.
class ReduceProgress {
  public:
    virtual ~ReduceProgress() = default;

    // ProgressBar1: the sheet position as a percentage.
    virtual void setOverallValue(int percent) = 0;
    // ProgressBar2: the deletion pass.
    virtual void setSheetMaximum(int maximum) = 0;
    virtual void setSheetValue(int value) = 0;
    // The window's mouse pointer number (kPointerHourglass while busy).
    virtual void setMousePointer(int pointer) = 0;
    // Lets pending window events run.
    virtual void yield() = 0;
    // A sheet whose cut the application refused was left as it is.
    virtual void sheetLeftUncut(const QString& sheetName, const QString& reason) {
        (void)sheetName;
        (void)reason;
    }
};

// Reports nowhere; for callers without a window.
class NoProgress : public ReduceProgress {
  public:
    void setOverallValue(int) override {}
    void setSheetMaximum(int) override {}
    void setSheetValue(int) override {}
    void setMousePointer(int) override {}
    void yield() override {}
};
