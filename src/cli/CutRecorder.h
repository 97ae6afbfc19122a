#pragma once

#include <QList>
#include <map>
#include <memory>

#include "cli/FileOutcome.h"
#include "reduce/SpreadsheetAutomation.h"

// A workbook that passes every call to another one and counts, per sheet, the rows and columns
// whose clearing succeeded: what the trim cut, whichever engine did it.
class CutRecorder : public Workbook {
  public:
    explicit CutRecorder(Workbook& workbook);

    int worksheetCount() override;
    std::unique_ptr<Worksheet> worksheet(int index) override;
    void saveAs(const QString& path) override;
    QString savedFormatNote() override;
    FormatReport savedFormats() override;
    QString largerCopyReason() override;
    std::optional<qint64> measureSave() override;

    // One entry for each sheet of the workbook that the trim counted or fetched, in order.
    QList<SheetOutcome> cuts() const;

  private:
    Workbook& workbook_;
    int sheetCount_ = 0;
    // A map, so that the sheets handed out keep their entries while others are added.
    std::map<int, SheetOutcome> cuts_;
};
