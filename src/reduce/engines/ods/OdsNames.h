#pragma once

namespace ods {

// The OpenDocument namespaces the engine reads.
inline constexpr const char* kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr const char* kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr const char* kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr const char* kDrawNs = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
inline constexpr const char* kDr3dNs = "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0";
inline constexpr const char* kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// The package media types of a spreadsheet and a spreadsheet template.
inline constexpr const char* kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr const char* kTemplateType =
    "application/vnd.oasis.opendocument.spreadsheet-template";

}  // namespace ods
