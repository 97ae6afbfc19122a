/*
 * Builds OpenDocument spreadsheet packages in memory for the engine's tests. contentXml wraps
 * literal table elements in a content.xml with the namespace declarations, one automatic row style
 * and a closing named-expressions element, and manifestXml lists the fixed parts plus any extra
 * entries. odsEntries joins them into the PackageEntry list that the tests write to disk with
 * writeZip. Tests compare the engine's output with contentXml's bytes, so both sides of a
 * comparison must be built with the same prefix.
 */
#pragma once

// Small OpenDocument spreadsheet packages from literal XML, for the OpenDocument engine's tests.

#include <QByteArray>
#include <QList>

#include "reduce/package/ZipFixture.h"

// manifestXml writes the same media type literally for the root entry, so a change here has to be
// made there as well.
inline const char* const kSpreadsheetMimetype = "application/vnd.oasis.opendocument.spreadsheet";

// content.xml around the given sheets (table:table elements), with the usual prefixes.
inline QByteArray contentXml(const QByteArray& tables, const QByteArray& tablePrefix = "table") {
    // The one prefix names both the namespace declaration and the named-expressions element after
    // the sheets, so a test with prefix "t" gets a document that is consistent throughout.
    const QByteArray t = tablePrefix;
    // The automatic style ro2 is declared so that test rows can carry table:style-name="ro2"; the
    // named-expressions element comes after every table, so a cut must leave it in place.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:" +
           t +
           "=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
           "office:version=\"1.3\"><office:automatic-styles><style:style style:name=\"ro2\" "
           "style:family=\"table-row\"/></office:automatic-styles><office:body>"
           "<office:spreadsheet>" +
           tables + "<" + t +
           ":named-expressions/>"
           "</office:spreadsheet></office:body></office:document-content>";
}

inline QByteArray manifestXml(const QByteArray& extraEntries = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<manifest:manifest "
           "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
           "manifest:version=\"1.3\">"
           "<manifest:file-entry manifest:full-path=\"/\" "
           "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
           "<manifest:file-entry manifest:full-path=\"Thumbnails/thumbnail.png\" "
           "manifest:media-type=\"image/png\"/>"
           "<manifest:file-entry manifest:full-path=\"settings.xml\" "
           "manifest:media-type=\"text/xml\"/>"
           "<manifest:file-entry manifest:full-path=\"content.xml\" "
           "manifest:media-type=\"text/xml\"/>"
           "<manifest:file-entry manifest:full-path=\"styles.xml\" "
           "manifest:media-type=\"text/xml\"/>" +
           extraEntries + "</manifest:manifest>";
}

// A package as an office writes one: the mimetype first and stored, then the parts, every one
// of them listed in the manifest (an office takes a package with an unlisted part for damaged).
inline QList<PackageEntry> odsEntries(const QByteArray& content,
                                      const QByteArray& mimetype = kSpreadsheetMimetype,
                                      const QByteArray& manifest = manifestXml()) {
    // An eight-byte PNG signature followed by 300 bytes of i * 7 truncated to char gives a binary
    // part whose bytes the tests can check for being kept.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 300; ++i) png += char(i * 7);
    // The order is relied on: mimetype is at index 0, so mid(1) removes it, and content.xml is at
    // index 3, so removeAt(3) removes it. The true third field goes with the stored entries, the
    // mimetype and the thumbnail.
    return {
        {"mimetype", mimetype, true},
        {"Thumbnails/thumbnail.png", png, true},
        {"settings.xml",
         "<?xml version=\"1.0\"?><office:document-settings "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"},
        {"content.xml", content},
        {"styles.xml",
         "<?xml version=\"1.0\"?><office:document-styles "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"},
        {"META-INF/manifest.xml", manifest},
    };
}
