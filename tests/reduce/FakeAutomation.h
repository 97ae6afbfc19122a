/*
 * Scripts an office for tests: it records the calls made and fails on demand. FakeEngine starts or
 * attaches a FakeApplication that logs into the engine's own calls list. Each open creates a
 * FakeWorkbook, and that workbook hands out FakeSheets tied to its FakeSheetScript entries and its
 * log. Switches are copied at creation, so setting one later affects only objects made after it.
 */
#pragma once

// A scripted stand-in for the office, for the logic around the automation calls: what is
// called in which order, and what happens when a call fails.

#include <QFile>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "reduce/SpreadsheetAutomation.h"

struct FakeSheetScript {
    std::optional<int> lastRow;  // nullopt: the search finds nothing
    // Same as lastRow, for lastFilledColumn.
    std::optional<int> lastCol;
    // Start at 1 and only go down as rows or columns are cleared.
    int lastUsedRow = 1;
    int lastUsedCol = 1;
    // Clearing is refused, as on a protected sheet.
    bool clearsRefused = false;
    // Only lastUsedRow can be made to fail; lastUsedColumn always answers.
    bool lastUsedRowFails = false;
    QString name = QStringLiteral("Sheet1");
};

class FakeSheet : public Worksheet {
  public:
    // Keeps references into the workbook's sheets list and log, so the sheet must not outlive the
    // workbook and the list must not grow while the sheet is in use.
    FakeSheet(FakeSheetScript& script, QStringList& log) : s_(script), log_(log) {}

    QString name() override { return s_.name; }
    int lastFilledRow() override {
        if (!s_.lastRow) throw AutomationError(QStringLiteral("No cell was found."));
        return *s_.lastRow;
    }
    int lastFilledColumn() override {
        if (!s_.lastCol) throw AutomationError(QStringLiteral("No cell was found."));
        return *s_.lastCol;
    }
    int lastUsedRow() override {
        if (s_.lastUsedRowFails) throw AutomationError(QStringLiteral("used range refused"));
        return s_.lastUsedRow;
    }
    int lastUsedColumn() override { return s_.lastUsedCol; }
    void clearRows(int first, int count) override { clear("rows", first, count, s_.lastUsedRow); }
    void clearColumns(int first, int count) override {
        clear("cols", first, count, s_.lastUsedCol);
    }

  private:
    // A refused clear is still logged, with " refused" added, before the throw, so tests see that
    // it was tried.
    void clear(const char* what, int first, int count, int& lastUsed) {
        if (s_.clearsRefused) {
            log_ << QStringLiteral("%1 %2+%3 refused").arg(what).arg(first).arg(count);
            throw AutomationError(QStringLiteral("The sheet is protected."));
        }
        log_ << QStringLiteral("%1 %2+%3").arg(what).arg(first).arg(count);
        // Count is ignored: with lastUsed 10, clearing rows 5+3 leaves 4, while clearing 20+5
        // leaves 10.
        lastUsed = std::min(lastUsed, first - 1);
    }

    FakeSheetScript& s_;
    QStringList& log_;
};

class FakeWorkbook : public Workbook {
  public:
    // Addressed from 1 by worksheet(index).
    QList<FakeSheetScript> sheets;
    QStringList log;
    std::function<void(int)> onWorksheet;  // may throw to fail fetching sheet i
    bool countFails = false;
    QStringList savedTo;
    bool saveFails = false;
    // Where it was opened from; with writeSaves, saveAs writes "reduced " and that path.
    QString openedFrom;
    bool writeSaves = false;
    QString largerReason;

    QString largerCopyReason() override { return largerReason; }

    int worksheetCount() override {
        if (countFails) throw AutomationError(QStringLiteral("count refused"));
        return static_cast<int>(sheets.size());
    }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        // Runs before the sheet is built, so a throw here returns no sheet.
        if (onWorksheet) onWorksheet(index);
        // Index 1 maps to sheets[0]; the index is not range-checked here.
        return std::make_unique<FakeSheet>(sheets[index - 1], log);
    }
    // saveFails throws before the path is recorded, but a failed file open throws after it.
    void saveAs(const QString& path) override {
        if (saveFails) throw AutomationError(QStringLiteral("save refused"));
        savedTo << path;
        if (writeSaves) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                throw AutomationError(QStringLiteral("cannot write %1").arg(path));
            }
            // Opened from book.xlsx gives the content "reduced book.xlsx".
            file.write("reduced " + openedFrom.toUtf8());
        }
    }
};

class FakeApplication : public SpreadsheetApplication {
  public:
    explicit FakeApplication(QStringList& calls, QString name = QStringLiteral("LibreOffice"))
        : calls_(calls), name_(std::move(name)) {}
    QString name() override { return name_; }
    Workbook& openWorkbook(const QString& path, bool editable) override {
        // Logged before openFails is checked, so a refused open still shows in the calls.
        calls_ << QStringLiteral("open %1 editable=%2").arg(path).arg(editable);
        if (openFails) throw AutomationError(QStringLiteral("open refused"));
        workbooks_.push_back(std::make_unique<FakeWorkbook>());
        workbooks_.back()->openedFrom = path;
        workbooks_.back()->writeSaves = writeSaves;
        workbooks_.back()->largerReason = largerReason;
        return *workbooks_.back();
    }
    int workbookCount() override { return static_cast<int>(workbooks_.size()); }
    // 1-based; at() throws std::out_of_range for a bad index.
    Workbook& workbook(int index) override { return *workbooks_.at(index - 1); }
    void wait() override {
        calls_ << QStringLiteral("wait");
        if (onWait) onWait();
    }
    void quit() override { calls_ << QStringLiteral("quit"); }

    bool openFails = false;
    bool writeSaves = false;
    QString largerReason;
    // Runs inside every wait(), where a real office would take its time.
    std::function<void()> onWait;

  private:
    QStringList& calls_;
    QString name_;
    // Owning pointers keep each workbook at a fixed address, so references returned earlier stay
    // valid while the application lives.
    std::vector<std::unique_ptr<FakeWorkbook>> workbooks_;
};

class FakeEngine : public SpreadsheetEngine {
  public:
    QStringList calls;
    bool createFails = false;
    bool notInstalled = false;
    bool openFails = false;
    bool writeSaves = false;
    QString largerReason;  // what its workbooks say of a copy larger than its source
    std::function<void()> onWait;
    bool userRunning = false;
    QString runningName = QStringLiteral("LibreOffice");

    QString applicationName() const override { return QStringLiteral("LibreOffice"); }
    // Logs "create" before any check; notInstalled is checked first and wins over createFails.
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        calls << QStringLiteral("create");
        if (notInstalled) throw ApplicationNotInstalled(QStringLiteral("not installed"));
        if (createFails) throw AutomationError(QStringLiteral("cannot start"));
        // The application writes into this engine's calls list, so the engine must outlive it.
        auto app = std::make_unique<FakeApplication>(calls);
        app->openFails = openFails;
        app->writeSaves = writeSaves;
        app->largerReason = largerReason;
        app->onWait = onWait;
        return app;
    }
    // An attached application gets runningName but none of the failure switches, writeSaves,
    // largerReason or onWait.
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        calls << QStringLiteral("attach");
        if (!userRunning) throw AutomationError(QStringLiteral("not running"));
        return std::make_unique<FakeApplication>(calls, runningName);
    }
};
