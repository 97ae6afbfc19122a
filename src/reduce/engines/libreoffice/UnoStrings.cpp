/*
 * Converts strings between the office and Qt, turns file paths into the office's URLs, and builds
 * the named arguments of the office's calls; fileUrl throws AutomationError for any path that
 * cannot become a URL.
 */
#include "reduce/engines/libreoffice/UnoStrings.h"

#include <QDir>
#include <osl/file.hxx>

#include "reduce/SpreadsheetAutomation.h"

namespace lo {

// Both sides hold UTF-16 code units, so the buffer is taken over as it is, with its length.
QString toQString(const rtl::OUString& s) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength());
}

rtl::OUString toOUString(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()),
                         static_cast<sal_Int32>(s.size()));
}

rtl::OUString fileUrl(const QString& path) {
    rtl::OUString url;
    // The path is cleaned first, so "a//b/../c" becomes "a/c" before it is made a URL.
    if (osl::FileBase::getFileURLFromSystemPath(toOUString(QDir::cleanPath(path)), url) !=
        osl::FileBase::E_None) {
        throw AutomationError(
            QStringLiteral("The path \"%1\" cannot be given to LibreOffice.").arg(path));
    }
    return url;
}

// For {{"Hidden", Any(true)}} this gives one PropertyValue named "Hidden" holding true, in the
// order given.
css::uno::Sequence<css::beans::PropertyValue> namedArguments(
    std::initializer_list<std::pair<const char*, css::uno::Any>> list) {
    css::uno::Sequence<css::beans::PropertyValue> arguments(static_cast<sal_Int32>(list.size()));
    auto* out = arguments.getArray();
    for (const auto& [name, value] : list) {
        out->Name = rtl::OUString::createFromAscii(name);
        out->Value = value;
        ++out;
    }
    return arguments;
}

}  // namespace lo
