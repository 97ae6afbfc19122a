#pragma once

// What the office tells of a loaded document's file format.

#include <QString>
#include <com/sun/star/lang/XComponent.hpp>

#include "reduce/engines/libreoffice/UnoStrings.h"

namespace lo {

// The name of the filter the document was loaded with; empty when the office names none.
rtl::OUString filterOf(const css::uno::Reference<css::lang::XComponent>& document);

// A damaged workbook whose bytes the office could only take as text or a web page: opening
// it "succeeds", but what would be saved is no longer the workbook.
bool readAsPlainText(const rtl::OUString& filter, const QString& extension);

// The Excel binary formats (Excel 4 to 2003, workbooks and templates), by the office's type name.
bool isExcelBinaryType(const rtl::OUString& type);

}  // namespace lo
