#pragma once

#include <QByteArray>
#include <optional>

namespace package {

inline bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Rewrites a start tag's attribute value (or removes the attribute when value is nullopt),
// leaving every other byte of the tag as it is. The name is matched as written, prefix included.
QByteArray withAttribute(const QByteArray& tag, const char* name,
                         const std::optional<QByteArray>& value);

}  // namespace package
