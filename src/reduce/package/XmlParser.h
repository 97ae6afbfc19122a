#pragma once

#include <expat.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace package {

class ZipArchive;

// Expanded names are "namespace local"; this splits off the local part.
const char* localName(const char* expanded);
// True when an expanded name is local in namespace ns.
bool isName(const char* expanded, const char* ns, const char* local);
// The value of an attribute (expanded name) of a start tag, or nullptr.
const char* attribute(const char** attributes, const char* name);

// Receives a part's events. A handler throws PackageNotTaken or PackageDamaged to stop.
class XmlParser;

class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void characters(const char* /*text*/, int /*length*/) {}
    // A comment or processing instruction.
    virtual void otherMarkup() {}
    // The start of a CDATA section.
    virtual void cdataStart() { otherMarkup(); }
    // parseEntry's parser, before it reads anything: for a handler that asks where it is.
    virtual void parsing(const XmlParser& /*parser*/) {}
};

// A namespace-aware expat parser that refuses document type declarations (a workbook part
// never has one, and they carry entity bombs) and any non-UTF-8 encoding (splicing works on
// the bytes as they are). Errors, the handler's included, come out of feed() as exceptions.
class XmlParser {
  public:
    XmlParser(XmlHandler& handler, QString partName, bool wantCharacters);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    void feed(const char* data, std::size_t size, bool last);
    XML_Parser raw() const { return parser_; }

    // Stops parsing from a handler for good, without an error: feed() returns normally.
    void abort();
    // Errors name the line of the part: a parser that starts inside it (after a made-up opening)
    // is told how far its own line numbers are off.
    void shiftLines(std::int64_t by) { lineShift_ = by; }
    bool aborted() const { return aborted_; }

  private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL onEnd(void* self, const XML_Char* name);
    static void XMLCALL onCharacters(void* self, const XML_Char* text, int length);
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int);
    static void XMLCALL onComment(void* self, const XML_Char*);
    static void XMLCALL onInstruction(void* self, const XML_Char*, const XML_Char*);
    static void XMLCALL onCdata(void* self);
    static void XMLCALL onXmlDecl(void* self, const XML_Char*, const XML_Char* encoding, int);
    static void XMLCALL onOther(void* self, const XML_Char*, int length);
    void fail(std::exception_ptr error);
    // Notes where the event being reported ends; with text, how long its run has grown.
    void noteEvent(std::uint64_t textLength = 0, bool element = false);
    [[noreturn]] void throwTooLarge() const;

    XmlHandler& handler_;
    QString partName_;
    XML_Parser parser_;
    std::exception_ptr error_;
    bool first_ = true;
    bool aborted_ = false;
    std::int64_t lineShift_ = 0;
    // Bytes given to the parser, where its last event ended, and the length of the text since
    // the last tag: what it holds unreported, and what a handler may be gathering.
    std::uint64_t fed_ = 0;
    std::uint64_t eventEnd_ = 0;
    std::uint64_t textRun_ = 0;
};

// Parses one entry of the archive, inflating it piece by piece; with readAhead, on a thread of
// its own (see EntryReader).
void parseEntry(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                XmlHandler& handler, bool wantCharacters, bool readAhead = false);

}  // namespace package
