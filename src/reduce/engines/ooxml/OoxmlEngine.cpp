#include "reduce/engines/ooxml/OoxmlEngine.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <vector>

#include "reduce/engines/ooxml/OoxmlPackage.h"

namespace ooxml {

namespace {

class OoxmlWorksheet : public Worksheet {
  public:
    explicit OoxmlWorksheet(OoxmlSheet& sheet) : sheet_(sheet) {}

    QString name() override { return sheet_.name; }

    int lastFilledRow() override {
        requireFilled();
        return sheet_.facts.lastFilledRow;
    }
    int lastFilledColumn() override {
        requireFilled();
        return sheet_.facts.lastFilledColumn;
    }

    int lastUsedRow() override { return std::min(sheet_.facts.lastUsedRow, sheet_.cut.lastRow); }
    int lastUsedColumn() override {
        return std::min(sheet_.facts.lastUsedColumnThrough(sheet_.cut.lastRow),
                        sheet_.cut.lastColumn);
    }

    // The cut leaves out what lies after the block: a clear must start after the last filled
    // row (column) and reach the end of the used range.
    void clearRows(int firstRow, int count) override {
        if (count <= 0) return;
        refuseIfProtected();
        checkClear(firstRow, count, sheet_.facts.lastFilledRow, lastUsedRow(), "rows");
        sheet_.cut.lastRow = std::min(sheet_.cut.lastRow, firstRow - 1);
    }
    void clearColumns(int firstColumn, int count) override {
        if (count <= 0) return;
        refuseIfProtected();
        checkClear(firstColumn, count, sheet_.facts.lastFilledColumn, lastUsedColumn(), "columns");
        sheet_.cut.lastColumn = std::min(sheet_.cut.lastColumn, firstColumn - 1);
    }

  private:
    // As an office does: the author protected the sheet, so nothing in it changes.
    void refuseIfProtected() const {
        if (sheet_.facts.protectedSheet) {
            throw AutomationError(QStringLiteral("The sheet is protected."));
        }
    }
    void requireFilled() const {
        if (sheet_.facts.lastFilledRow == 0) {
            throw AutomationError(QStringLiteral("No cell was found."));
        }
    }
    static void checkClear(int first, int count, int lastFilled, int lastUsed, const char* what) {
        if (first <= lastFilled) {
            throw AutomationError(
                QStringLiteral("The OOXML engine clears only %1 after the filled block.")
                    .arg(QLatin1String(what)));
        }
        if (qint64(first) + count - 1 < lastUsed) {
            throw AutomationError(
                QStringLiteral("The OOXML engine clears only %1 through the end of the used "
                               "range.")
                    .arg(QLatin1String(what)));
        }
    }

    OoxmlSheet& sheet_;
};

class OoxmlWorkbook : public Workbook {
  public:
    OoxmlWorkbook(const QString& path, std::uint64_t bound) : package_(path, bound) {}

    int worksheetCount() override { return int(package_.worksheets().size()); }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        if (index < 1 || index > worksheetCount()) {
            throw AutomationError(QStringLiteral("There is no worksheet %1.").arg(index));
        }
        return std::make_unique<OoxmlWorksheet>(package_.worksheets()[index - 1]);
    }
    void saveAs(const QString& path) override { package_.save(path); }

  private:
    OoxmlPackage package_;
};

class OoxmlApplication : public SpreadsheetApplication {
  public:
    explicit OoxmlApplication(OoxmlOptions options) : options_(options) {}

    QString name() override { return QLatin1String(kOoxmlEngineName); }

    Workbook& openWorkbook(const QString& path, bool /*editable*/) override {
        // A template opens as itself: the package is read, never instantiated.
        requireRunning();
        workbooks_.push_back(std::make_unique<OoxmlWorkbook>(path, options_.partBound));
        return *workbooks_.back();
    }
    int workbookCount() override { return int(workbooks_.size()); }
    Workbook& workbook(int index) override {
        requireRunning();
        if (index < 1 || index > workbookCount()) {
            throw AutomationError(QStringLiteral("There is no workbook %1.").arg(index));
        }
        return *workbooks_[std::size_t(index - 1)];
    }
    void wait() override {
        if (options_.waitDuration.count() > 0) {
            QThread::msleep(static_cast<unsigned long>(options_.waitDuration.count()));
        }
    }
    void quit() override {
        workbooks_.clear();
        quit_ = true;
    }

  private:
    void requireRunning() const {
        if (quit_) {
            throw AutomationError(QStringLiteral("This application has already ended."));
        }
    }

    OoxmlOptions options_;
    std::vector<std::unique_ptr<OoxmlWorkbook>> workbooks_;
    bool quit_ = false;
};

class OoxmlEngine : public SpreadsheetEngine {
  public:
    explicit OoxmlEngine(OoxmlOptions options) : options_(options) {}

    QString applicationName() const override { return QLatin1String(kOoxmlEngineName); }
    bool readsFormatOf(const QString& path) const override {
        const QString suffix = QFileInfo(path).suffix().toLower();
        return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") ||
               suffix == QLatin1String("xltx") || suffix == QLatin1String("xltm");
    }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return std::make_unique<OoxmlApplication>(options_);
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        throw AutomationError(QStringLiteral("The OOXML engine has no running application."));
    }

  private:
    OoxmlOptions options_;
};

}  // namespace

}  // namespace ooxml

std::unique_ptr<SpreadsheetEngine> makeOoxmlEngine(OoxmlOptions options) {
    return std::make_unique<ooxml::OoxmlEngine>(options);
}
