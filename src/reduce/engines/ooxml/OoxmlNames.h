#pragma once

#include <cstring>

namespace ooxml {

// Namespaces of the transitional formats, and the prefix that marks the strict ones.
inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kPackageRelNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* kContentTypesNs =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* kDrawingNs =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr const char* kStrictPrefix = "http://purl.oclc.org/ooxml/";

// The local name of an element of the main namespace, or nullptr for any other element.
inline const char* mainLocal(const char* expanded) {
    static const std::size_t length = std::strlen(kMainNs);
    if (std::strncmp(expanded, kMainNs, length) == 0 && expanded[length] == ' ') {
        return expanded + length + 1;
    }
    return nullptr;
}

}  // namespace ooxml
