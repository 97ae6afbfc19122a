/*
 * Shared behaviour for engines that read the file themselves. InProcessWorksheet turns a
 * subclass's findings into Worksheet answers and allows only those clears that trim the tail after
 * the filled block. InProcessApplication keeps the workbooks its opener function returns and
 * refuses use after quit. InProcessEngine makes such applications and matches paths by extension.
 */
#include "reduce/InProcessEngine.h"

#include <QFileInfo>
#include <QThread>

int InProcessWorksheet::lastFilledRow() {
    // Throws for a sheet without a filled cell, so neither method returns 0.
    requireFilled();
    return filledRows();
}

int InProcessWorksheet::lastFilledColumn() {
    requireFilled();
    return filledColumns();
}

void InProcessWorksheet::clearRows(int firstRow, int count) {
    // A zero or negative count returns before the protection check, so it succeeds even on a
    // protected sheet.
    if (count <= 0) return;
    refuseIfProtected();
    checkClear(firstRow, count, filledRows(), lastUsedRow(), "rows");
    // Everything from firstRow on is cut, which checkClear has made equal to the requested rows.
    // Example: with 10 filled and 50 used rows, clearRows(11, 40) passes (11 > 10, 11+40−1 = 50)
    // and cuts after row 10, while clearRows(11, 39) reaches only 49 and throws.
    cutRowsAfter(firstRow - 1);
}

void InProcessWorksheet::clearColumns(int firstColumn, int count) {
    if (count <= 0) return;
    refuseIfProtected();
    checkClear(firstColumn, count, filledColumns(), lastUsedColumn(), "columns");
    cutColumnsAfter(firstColumn - 1);
}

void InProcessWorksheet::requireFilled() const {
    if (filledRows() == 0) {
        throw AutomationError(QStringLiteral("No cell was found."));
    }
}

// As an office does: the author protected the sheet, so nothing in it changes.
void InProcessWorksheet::refuseIfProtected() const {
    if (isProtected()) {
        throw AutomationError(QStringLiteral("The sheet is protected."));
    }
}

void InProcessWorksheet::checkClear(int first, int count, int lastFilled, int lastUsed,
                                    const char* what) const {
    // A clear that starts inside the filled block is refused, not trimmed.
    if (first <= lastFilled) {
        throw AutomationError(QStringLiteral("The %1 clears only %2 after the filled block.")
                                  .arg(engineName(), QLatin1String(what)));
    }
    // Summed in 64 bits so that a large count cannot overflow int and wrongly pass the check.
    if (qint64(first) + count - 1 < lastUsed) {
        throw AutomationError(
            QStringLiteral("The %1 clears only %2 through the end of the used range.")
                .arg(engineName(), QLatin1String(what)));
    }
}

InProcessApplication::InProcessApplication(QString name, Opener open,
                                           std::chrono::milliseconds waitDuration)
    : name_(std::move(name)), open_(std::move(open)), waitDuration_(waitDuration) {}

Workbook& InProcessApplication::openWorkbook(const QString& path, bool /*editable*/) {
    requireRunning();
    // The editable flag is ignored. If the opener throws (WorkbookNotTaken among others), nothing
    // is stored and the count is unchanged.
    workbooks_.push_back(open_(path));
    return *workbooks_.back();
}

Workbook& InProcessApplication::workbook(int index) {
    requireRunning();
    // Workbook numbers run from 1, matching workbookCount.
    if (index < 1 || index > workbookCount()) {
        throw AutomationError(QStringLiteral("There is no workbook %1.").arg(index));
    }
    return *workbooks_[std::size_t(index - 1)];
}

void InProcessApplication::wait() {
    // A zero or negative duration returns at once.
    if (waitDuration_.count() > 0) {
        QThread::msleep(static_cast<unsigned long>(waitDuration_.count()));
    }
}

void InProcessApplication::quit() {
    // After quit, openWorkbook and workbook throw, and workbookCount reports 0.
    workbooks_.clear();
    quit_ = true;
}

void InProcessApplication::requireRunning() const {
    if (quit_) {
        throw AutomationError(QStringLiteral("This application has already ended."));
    }
}

InProcessEngine::InProcessEngine(QString name, QString shortName, QStringList extensions,
                                 InProcessApplication::Opener open,
                                 std::chrono::milliseconds waitDuration)
    : name_(std::move(name)),
      shortName_(std::move(shortName)),
      extensions_(std::move(extensions)),
      open_(std::move(open)),
      waitDuration_(waitDuration) {}

bool InProcessEngine::readsFormatOf(const QString& path) const {
    // Only the text after the last dot is compared, lowercased, and the list is searched
    // case-sensitively. "Book.XLSX" matches a list holding "xlsx", but not one holding "XLSX".
    return extensions_.contains(QFileInfo(path).suffix().toLower());
}

std::unique_ptr<SpreadsheetApplication> InProcessEngine::createApplication() {
    return std::make_unique<InProcessApplication>(name_, open_, waitDuration_);
}

std::unique_ptr<SpreadsheetApplication> InProcessEngine::attachToRunning() {
    // Every call throws, so IsExcelRunning counts such an engine as not running.
    throw AutomationError(QStringLiteral("The %1 has no running application.").arg(shortName_));
}

void requireWorksheet(int index, int count) {
    if (index < 1 || index > count) {
        throw AutomationError(QStringLiteral("There is no worksheet %1.").arg(index));
    }
}
