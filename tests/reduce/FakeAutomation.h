#pragma once

// A scripted stand-in for the office, for the logic around the automation calls: what is
// called in which order, and what happens when a call fails.

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "reduce/SpreadsheetAutomation.h"

struct FakeSheetScript {
    std::optional<int> lastRow;  // nullopt: the search finds nothing
    std::optional<int> lastCol;
    int usedRows = 1;
    int usedCols = 1;
    // Deleting more than one row (column) at a time fails: the one-at-a-time fallback runs.
    bool blockDeletesFail = false;
    // Every n-th single deletion fails (0: none).
    int failEverySingle = 0;
    bool usedRowsFails = false;
};

class FakeSheet : public Worksheet {
  public:
    FakeSheet(FakeSheetScript& script, QStringList& log) : s_(script), log_(log) {}

    int lastFilledRow() override {
        if (!s_.lastRow) throw AutomationError(QStringLiteral("No cell was found."));
        return *s_.lastRow;
    }
    int lastFilledColumn() override {
        if (!s_.lastCol) throw AutomationError(QStringLiteral("No cell was found."));
        return *s_.lastCol;
    }
    int usedRowCount() override {
        if (s_.usedRowsFails) throw AutomationError(QStringLiteral("used range refused"));
        return s_.usedRows;
    }
    int usedColumnCount() override { return s_.usedCols; }
    void deleteRows(int first, int count) override { remove("rows", first, count, s_.usedRows); }
    void deleteColumns(int first, int count) override { remove("cols", first, count, s_.usedCols); }

  private:
    void remove(const char* what, int first, int count, int& used) {
        if (count > 1 && s_.blockDeletesFail) {
            log_ << QStringLiteral("%1 %2+%3 refused").arg(what).arg(first).arg(count);
            throw AutomationError(QStringLiteral("block refused"));
        }
        if (count == 1 && s_.failEverySingle > 0 && ++singles_ % s_.failEverySingle == 0) {
            log_ << QStringLiteral("%1 %2+1 refused").arg(what).arg(first);
            throw AutomationError(QStringLiteral("single refused"));
        }
        log_ << QStringLiteral("%1 %2+%3").arg(what).arg(first).arg(count);
        used -= count;
    }

    FakeSheetScript& s_;
    QStringList& log_;
    int singles_ = 0;
};

class FakeWorkbook : public Workbook {
  public:
    QList<FakeSheetScript> sheets;
    QStringList log;
    std::function<void(int)> onWorksheet;  // may throw to fail fetching sheet i
    bool countFails = false;
    QStringList savedTo;
    bool saveFails = false;

    int worksheetCount() override {
        if (countFails) throw AutomationError(QStringLiteral("count refused"));
        return static_cast<int>(sheets.size());
    }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        if (onWorksheet) onWorksheet(index);
        return std::make_unique<FakeSheet>(sheets[index - 1], log);
    }
    void saveAs(const QString& path) override {
        if (saveFails) throw AutomationError(QStringLiteral("save refused"));
        savedTo << path;
    }
};

class FakeApplication : public SpreadsheetApplication {
  public:
    explicit FakeApplication(QStringList& calls, QString name = QStringLiteral("LibreOffice"))
        : calls_(calls), name_(std::move(name)) {}
    QString name() override { return name_; }
    Workbook& openWorkbook(const QString& path, bool editable) override {
        calls_ << QStringLiteral("open %1 editable=%2").arg(path).arg(editable);
        if (openFails) throw AutomationError(QStringLiteral("open refused"));
        workbooks_.push_back(std::make_unique<FakeWorkbook>());
        return *workbooks_.back();
    }
    int workbookCount() override { return static_cast<int>(workbooks_.size()); }
    Workbook& workbook(int index) override { return *workbooks_.at(index - 1); }
    void wait() override { calls_ << QStringLiteral("wait"); }
    void quit() override { calls_ << QStringLiteral("quit"); }

    bool openFails = false;

  private:
    QStringList& calls_;
    QString name_;
    std::vector<std::unique_ptr<FakeWorkbook>> workbooks_;
};

class FakeEngine : public SpreadsheetEngine {
  public:
    QStringList calls;
    bool createFails = false;
    bool openFails = false;
    bool userRunning = false;
    QString runningName = QStringLiteral("LibreOffice");

    QString applicationName() const override { return QStringLiteral("LibreOffice"); }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        calls << QStringLiteral("create");
        if (createFails) throw AutomationError(QStringLiteral("cannot start"));
        auto app = std::make_unique<FakeApplication>(calls);
        app->openFails = openFails;
        return app;
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        calls << QStringLiteral("attach");
        if (!userRunning) throw AutomationError(QStringLiteral("not running"));
        return std::make_unique<FakeApplication>(calls, runningName);
    }
};
