#include "reduce/engines/libreoffice/OfficeDocument.h"

#include <QStringList>
#include <com/sun/star/frame/XModel.hpp>

namespace lo {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

rtl::OUString filterOf(const Reference<css::lang::XComponent>& document) {
    rtl::OUString filter;
    Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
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
    return textFilter && !textExtensions.contains(extension.toLower());
}

}  // namespace lo
