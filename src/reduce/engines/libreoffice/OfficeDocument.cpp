/*
 * Reads what the office reports about a loaded document's format and classifies it. filterOf()
 * pulls the filter name out of the model's load arguments. readAsPlainText() flags a spreadsheet
 * that was opened with a text or HTML filter. isExcelBinaryType() matches the office's type names
 * for the legacy Excel binary formats.
 */
#include "reduce/engines/libreoffice/OfficeDocument.h"

#include <QStringList>
#include <com/sun/star/frame/XModel.hpp>

namespace lo {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

rtl::OUString filterOf(const Reference<css::lang::XComponent>& document) {
    rtl::OUString filter;
    // Throws if the component is not a model, so only loaded documents can be asked.
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    // Every argument is scanned, so a repeated FilterName leaves the last one's value.
    for (const auto& arg : model->getArgs()) {
        if (arg.Name == "FilterName") {
            arg.Value >>= filter;
        }
    }
    return filter;
}

bool readAsPlainText(const rtl::OUString& filter, const QString& extension) {
    const QString f = toQString(filter);
    const bool textFilter =
        f.startsWith(QLatin1String("Text")) || f.contains(QLatin1String("HTML"));
    static const QStringList textExtensions = {QStringLiteral("csv"), QStringLiteral("txt"),
                                               QStringLiteral("tsv"), QStringLiteral("htm"),
                                               QStringLiteral("html")};
    // A filter beginning "Text" on a file with extension "xls" gives true. The same filter on
    // "CSV" gives false, because the extension is lowercased before the check.
    return textFilter && !textExtensions.contains(extension.toLower());
}

bool isExcelBinaryType(const rtl::OUString& type) {
    static const QStringList types = {
        QStringLiteral("calc_MS_Excel_40"),   QStringLiteral("calc_MS_Excel_40_VorlageTemplate"),
        QStringLiteral("calc_MS_Excel_5095"), QStringLiteral("calc_MS_Excel_5095_VorlageTemplate"),
        QStringLiteral("calc_MS_Excel_95"),   QStringLiteral("calc_MS_Excel_95_VorlageTemplate"),
        QStringLiteral("calc_MS_Excel_97"),   QStringLiteral("calc_MS_Excel_97_VorlageTemplate")};
    // An exact, case-sensitive comparison of the converted type name.
    return types.contains(toQString(type));
}

}  // namespace lo
