/*
 * Adapts OoxmlPackage to the in-process engine interfaces. makeOoxmlEngine registers a factory for
 * the four workbook extensions, and each OoxmlWorkbook owns one package. Each OoxmlWorksheet is a
 * view that reads one of the package's sheets and narrows its cut in place. Cuts only ever shrink,
 * and the used extent a worksheet reports is clipped to its current cut.
 */
#include "reduce/engines/ooxml/OoxmlEngine.h"

#include <algorithm>
#include <vector>

#include "reduce/InProcessEngine.h"
#include "reduce/engines/ooxml/OoxmlPackage.h"

namespace ooxml {

namespace {

class OoxmlWorksheet : public InProcessWorksheet {
  public:
    explicit OoxmlWorksheet(OoxmlSheet& sheet) : sheet_(sheet) {}

    QString name() override { return sheet_.name; }

    // Clipped to the cut: 500 used rows under a cut at row 200 report 200.
    int lastUsedRow() override { return std::min(sheet_.facts.lastUsedRow, sheet_.cut.lastRow); }
    int lastUsedColumn() override {
        // Counts only the columns used down to the cut's last row, so columns filled only below it
        // drop out.
        return std::min(sheet_.facts.lastUsedColumnThrough(sheet_.cut.lastRow),
                        sheet_.cut.lastColumn);
    }

  private:
    int filledRows() const override { return sheet_.facts.lastFilledRow; }
    int filledColumns() const override { return sheet_.facts.lastFilledColumn; }
    bool isProtected() const override { return sheet_.facts.protectedSheet; }
    // Taking the smaller value keeps cuts cumulative: cutting after row 300 when 200 is already
    // set leaves 200.
    void cutRowsAfter(int last) override {
        sheet_.cut.lastRow = std::min(sheet_.cut.lastRow, last);
    }
    void cutColumnsAfter(int last) override {
        sheet_.cut.lastColumn = std::min(sheet_.cut.lastColumn, last);
    }
    QString engineName() const override { return QStringLiteral("OOXML engine"); }

    // Refers into the workbook's sheet list, so the worksheet must not outlive its workbook.
    OoxmlSheet& sheet_;
};

class OoxmlWorkbook : public Workbook {
  public:
    OoxmlWorkbook(const QString& path, std::uint64_t bound, bool keepFormats)
        : package_(path, bound, keepFormats) {}

    int worksheetCount() override { return int(package_.worksheets().size()); }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        requireWorksheet(index, worksheetCount());
        // Indices count from 1, so index 1 is the first element.
        return std::make_unique<OoxmlWorksheet>(package_.worksheets()[index - 1]);
    }
    void saveAs(const QString& path) override { package_.save(path); }
    std::optional<qint64> measureSave() override { return qint64(package_.measureSave()); }
    FormatReport savedFormats() override { return package_.savedFormats(); }

  private:
    OoxmlPackage package_;
};

}  // namespace

}  // namespace ooxml

std::unique_ptr<SpreadsheetEngine> makeOoxmlEngine(OoxmlOptions options) {
    const std::uint64_t bound = options.partBound;
    const bool keepFormats = options.keepFormats;
    return std::make_unique<InProcessEngine>(
        QLatin1String(kOoxmlEngineName), QStringLiteral("OOXML engine"),
        QStringList{QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("xltx"),
                    QStringLiteral("xltm")},
        [bound, keepFormats](const QString& path) {
            return std::make_unique<ooxml::OoxmlWorkbook>(path, bound, keepFormats);
        },
        options.waitDuration);
}
