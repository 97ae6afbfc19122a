#pragma once

// Conversions between the office's strings and Qt's, file paths as the office's URLs, and the
// named arguments of the office's calls. Internal to the engine.

#include <QString>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <initializer_list>
#include <rtl/ustring.hxx>
#include <utility>

namespace lo {

namespace css = com::sun::star;

// Converts between the office's strings and Qt's.
QString toQString(const rtl::OUString& s);
rtl::OUString toOUString(const QString& s);
// A path as the office's file URL; throws AutomationError when it cannot be one.
rtl::OUString fileUrl(const QString& path);

// Named arguments for the office's load and store calls: {{"Hidden", Any(true)}, ...}.
css::uno::Sequence<css::beans::PropertyValue> namedArguments(
    std::initializer_list<std::pair<const char*, css::uno::Any>> list);

}  // namespace lo
