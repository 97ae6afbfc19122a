#include "reduce/InProcessEngine.h"

#include <QThread>

int InProcessWorksheet::lastFilledRow() {
    requireFilled();
    return filledRows();
}

int InProcessWorksheet::lastFilledColumn() {
    requireFilled();
    return filledColumns();
}

void InProcessWorksheet::clearRows(int firstRow, int count) {
    if (count <= 0) return;
    refuseIfProtected();
    checkClear(firstRow, count, filledRows(), lastUsedRow(), "rows");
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
    if (first <= lastFilled) {
        throw AutomationError(QStringLiteral("The %1 clears only %2 after the filled block.")
                                  .arg(engineName(), QLatin1String(what)));
    }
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
    workbooks_.push_back(open_(path));
    return *workbooks_.back();
}

Workbook& InProcessApplication::workbook(int index) {
    requireRunning();
    if (index < 1 || index > workbookCount()) {
        throw AutomationError(QStringLiteral("There is no workbook %1.").arg(index));
    }
    return *workbooks_[std::size_t(index - 1)];
}

void InProcessApplication::wait() {
    if (waitDuration_.count() > 0) {
        QThread::msleep(static_cast<unsigned long>(waitDuration_.count()));
    }
}

void InProcessApplication::quit() {
    workbooks_.clear();
    quit_ = true;
}

void InProcessApplication::requireRunning() const {
    if (quit_) {
        throw AutomationError(QStringLiteral("This application has already ended."));
    }
}
