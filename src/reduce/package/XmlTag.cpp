/*
 * Removes one attribute from the text of a start tag, or replaces its value, by scanning the tag
 * by hand. The tag comes back unchanged when the attribute is absent or when the text stops
 * reading as name="value" pairs.
 */
#include "reduce/package/XmlTag.h"

#include <cstring>

namespace package {

QByteArray withAttribute(const QByteArray& tag, const char* name,
                         const std::optional<QByteArray>& value) {
    const int n = tag.size();
    // Index 0 is the '<'.
    int i = 1;
    while (i < n && !isXmlSpace(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;  // element name
    const int nameLength = int(std::strlen(name));
    for (;;) {
        const int before = i;  // where the whitespace before an attribute starts
        while (i < n && isXmlSpace(tag[i])) ++i;
        if (i >= n || tag[i] == '>' || tag[i] == '/') {
            return tag;
        }
        const int nameStart = i;
        while (i < n && tag[i] != '=' && !isXmlSpace(tag[i])) ++i;
        const int nameEnd = i;
        while (i < n && isXmlSpace(tag[i])) ++i;
        // No '=', no opening quote or no closing quote: the tag is returned untouched.
        if (i >= n || tag[i] != '=') return tag;
        ++i;
        while (i < n && isXmlSpace(tag[i])) ++i;
        if (i >= n || (tag[i] != '"' && tag[i] != '\'')) return tag;
        const char quote = tag[i];
        const int valueStart = ++i;
        while (i < n && tag[i] != quote) ++i;
        if (i >= n) return tag;
        const int valueEnd = i++;
        if (nameEnd - nameStart == nameLength &&
            std::memcmp(tag.constData() + nameStart, name, nameLength) == 0) {
            if (!value) {
                // Cutting from before also drops the white space ahead of the attribute.
                return tag.left(before) + tag.mid(i);
            }
            // The value goes between the quotes as given. Example: <c r="A1" s="2"> with "s" and
            // "5" gives <c r="A1" s="5">; with no value it gives <c r="A1">.
            return tag.left(valueStart) + *value + tag.mid(valueEnd);
        }
    }
}

}  // namespace package
