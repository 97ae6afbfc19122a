#pragma once

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <memory>

#include "reduce/SpreadsheetAutomation.h"
#include "reduce/engines/libreoffice/OfficeProcess.h"

namespace lo {

// A workbook that a private office holds open.
class LoWorkbook : public Workbook {
  public:
    // Saves go into `folder` of the office's private folder.
    LoWorkbook(std::shared_ptr<OfficeProcess> office,
               css::uno::Reference<css::lang::XComponent> document, QString folder);

    int worksheetCount() override;
    std::unique_ptr<Worksheet> worksheet(int index) override;
    void saveAs(const QString& path) override;
    QString savedFormatNote() override { return savedFormatNote_; }
    QString largerCopyReason() override {
        return QStringLiteral("LibreOffice writes this format less compactly");
    }

    // Closes the document without saving; failures are of no interest any more.
    void close() noexcept;

  private:
    css::uno::Reference<css::container::XIndexAccess> sheets();

    std::shared_ptr<OfficeProcess> office_;
    css::uno::Reference<css::lang::XComponent> document_;
    QString folder_;
    int saves_ = 0;
    QString savedFormatNote_;
};

}  // namespace lo
