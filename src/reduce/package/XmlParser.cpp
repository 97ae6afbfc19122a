/*
 * Wraps expat to parse one zip entry as namespace-aware XML and pass its events to an XmlHandler,
 * with helpers for the expanded names expat reports. Expat calls the static on* callbacks, which
 * record through noteEvent where the parser has got to and then forward to the handler. Anything
 * thrown in a callback is caught and stored by fail(), which stops the parser; feed() rethrows it
 * once XML_Parse returns, so no exception crosses expat's C frames. feed() also throws on a UTF-16
 * byte-order mark, on XML that is not well-formed, and on any single piece larger than
 * kTokenBound. parseEntry drives the parser, inflating the entry through EntryReader in 64 KB
 * pieces.
 */
#include "reduce/package/XmlParser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "reduce/package/PackageErrors.h"
#include "reduce/package/PartBound.h"
#include "reduce/package/ZipArchive.h"

namespace package {

const char* localName(const char* expanded) {
    // Finds the last space, the separator expat puts between namespace and local name. A name with
    // no namespace has no space and is returned whole.
    const char* space = std::strrchr(expanded, ' ');
    return space ? space + 1 : expanded;
}

bool isName(const char* expanded, const char* ns, const char* local) {
    // Example: "ns s" matches ns "ns" and local "s". Checking expanded[n] for the space keeps "nsX
    // s" from matching "ns".
    const std::size_t n = std::strlen(ns);
    return std::strncmp(expanded, ns, n) == 0 && expanded[n] == ' ' &&
           std::strcmp(expanded + n + 1, local) == 0;
}

const char* attribute(const char** attributes, const char* name) {
    // Expat passes attributes as name, value, name, value, and so on, ended by a null name.
    for (const char** a = attributes; *a; a += 2) {
        if (std::strcmp(a[0], name) == 0) {
            return a[1];
        }
    }
    return nullptr;
}

XmlParser::XmlParser(XmlHandler& handler, QString partName, bool wantCharacters)
    : handler_(handler), partName_(std::move(partName)), parser_(XML_ParserCreateNS("UTF-8", ' ')) {
    if (!parser_) {
        throw std::bad_alloc();
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlParser::onStart, &XmlParser::onEnd);
    if (wantCharacters) {
        XML_SetCharacterDataHandler(parser_, &XmlParser::onCharacters);
    }
    XML_SetStartDoctypeDeclHandler(parser_, &XmlParser::onDoctype);
    XML_SetXmlDeclHandler(parser_, &XmlParser::onXmlDecl);
    XML_SetCommentHandler(parser_, &XmlParser::onComment);
    XML_SetProcessingInstructionHandler(parser_, &XmlParser::onInstruction);
    XML_SetStartCdataSectionHandler(parser_, &XmlParser::onCdata);
    // Parameter entities are never read, so no external subset is fetched.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    // Everything else (text nobody asked for, white space, declarations) still marks where
    // the parser has got to.
    XML_SetDefaultHandlerExpand(parser_, &XmlParser::onOther);
}

XmlParser::~XmlParser() { XML_ParserFree(parser_); }

void XmlParser::fail(std::exception_ptr error) {
    // Only the first error is kept.
    if (!error_) {
        error_ = std::move(error);
    }
    // XML_FALSE makes the stop final: the parse cannot be resumed.
    XML_StopParser(parser_, XML_FALSE);
}

void XmlParser::noteEvent(std::uint64_t textLength, bool element) {
    const XML_Index at = XML_GetCurrentByteIndex(parser_);
    if (at >= 0) {
        eventEnd_ =
            std::max(eventEnd_, std::uint64_t(at) +
                                    std::uint64_t(std::max(0, XML_GetCurrentByteCount(parser_))));
    }
    // A tag ends a run of text, while text, white space and other unreported bytes add to it.
    // Example: two character callbacks of 10 MB with no tag between make a run of 20 MB, past the
    // 16 MB bound.
    textRun_ = element ? 0 : textRun_ + textLength;
    if (textRun_ > kTokenBound) {
        throwTooLarge();
    }
}

void XmlParser::throwTooLarge() const {
    throw PackageDamaged(
        QStringLiteral("The part %1 holds a single name, value, text or comment of more than "
                       "%2 MB, which no workbook does.")
            .arg(partName_)
            .arg(kTokenBound >> 20));
}

void XmlParser::onOther(void* self, const XML_Char*, int length) {
    auto* p = static_cast<XmlParser*>(self);
    try {
        p->noteEvent(std::uint64_t(std::max(length, 0)));
    } catch (...) {
        p->fail(std::current_exception());
    }
}

void XmlParser::onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* p = static_cast<XmlParser*>(self);
    try {
        p->noteEvent(0, true);
        p->handler_.startElement(name, attributes);
    } catch (...) {
        p->fail(std::current_exception());
    }
}

void XmlParser::onEnd(void* self, const XML_Char* name) {
    auto* p = static_cast<XmlParser*>(self);
    try {
        p->noteEvent(0, true);
        p->handler_.endElement(name);
    } catch (...) {
        p->fail(std::current_exception());
    }
}

void XmlParser::onCharacters(void* self, const XML_Char* text, int length) {
    auto* p = static_cast<XmlParser*>(self);
    try {
        p->noteEvent(std::uint64_t(std::max(length, 0)));
        p->handler_.characters(text, length);
    } catch (...) {
        p->fail(std::current_exception());
    }
}

void XmlParser::onComment(void* self, const XML_Char*) {
    auto* p = static_cast<XmlParser*>(self);
    try {
        p->noteEvent();
        p->handler_.otherMarkup();
    } catch (...) {
        p->fail(std::current_exception());
    }
}
void XmlParser::onInstruction(void* self, const XML_Char*, const XML_Char*) {
    onComment(self, nullptr);
}
void XmlParser::onCdata(void* self) {
    auto* p = static_cast<XmlParser*>(self);
    try {
        p->noteEvent();
        p->handler_.cdataStart();
    } catch (...) {
        p->fail(std::current_exception());
    }
}

// Fails as soon as expat reports the start of the declaration, without passing anything to the
// handler.
void XmlParser::onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* p = static_cast<XmlParser*>(self);
    p->fail(std::make_exception_ptr(PackageDamaged(
        QStringLiteral("The part %1 declares a document type, which no workbook part does.")
            .arg(p->partName_))));
}

void XmlParser::onXmlDecl(void* self, const XML_Char*, const XML_Char* encoding, int) {
    auto* p = static_cast<XmlParser*>(self);
    // A declaration without an encoding reports null, and the part is taken as UTF-8. Both
    // spellings of UTF-8 are accepted in any case.
    if (encoding && qstricmp(encoding, "UTF-8") != 0 && qstricmp(encoding, "UTF8") != 0) {
        p->fail(std::make_exception_ptr(
            PackageNotTaken(QStringLiteral("The part %1 is written in %2, not UTF-8.")
                                .arg(p->partName_, QString::fromUtf8(encoding)))));
    }
}

void XmlParser::abort() {
    aborted_ = true;
    XML_StopParser(parser_, XML_FALSE);
}

void XmlParser::feed(const char* data, std::size_t size, bool last) {
    if (aborted_) {
        return;
    }
    // Looked at only on the first non-empty piece, where a byte-order mark would be.
    if (first_ && size >= 2) {
        // A byte-order mark of UTF-16: the bytes are not the ones splicing works on.
        const auto b0 = static_cast<unsigned char>(data[0]);
        const auto b1 = static_cast<unsigned char>(data[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) {
            throw PackageNotTaken(
                QStringLiteral("The part %1 is written in UTF-16, not UTF-8.").arg(partName_));
        }
    }
    if (size > 0) {
        first_ = false;
    }
    const XML_Status status =
        XML_Parse(parser_, data, static_cast<int>(size), last ? XML_TRUE : XML_FALSE);
    // Checked before the status, because fail() stopping the parser also makes XML_Parse report an
    // error; the stored exception is the real cause.
    if (error_) {
        std::rethrow_exception(error_);
    }
    // abort() stops the parser the same way, but that stop is not an error.
    if (status != XML_STATUS_OK && !aborted_) {
        throw PackageDamaged(
            QStringLiteral("The part %1 is not well-formed XML (line %2: %3).")
                .arg(partName_)
                .arg(std::int64_t(XML_GetCurrentLineNumber(parser_)) + lineShift_)
                .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser_)))));
    }
    // What the parser holds without having reported it is one piece it has not finished.
    fed_ += size;
    // fed_ minus eventEnd_ is what the parser holds unreported. Example: a 17 MB attribute value
    // still open after the last event leaves more than 16 MB unreported, and this throws.
    if (!aborted_ && fed_ > eventEnd_ + kTokenBound) {
        throwTooLarge();
    }
}

void parseEntry(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                XmlHandler& handler, bool wantCharacters, bool readAhead) {
    EntryReader reader(archive, index, bound, readAhead);
    XmlParser parser(handler, QString::fromUtf8(archive.rawName(index)), wantCharacters);
    handler.parsing(parser);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const std::size_t n = reader.read(buffer.data(), buffer.size());
        // The final call, with n at 0 and last set, tells expat the document has ended, so an
        // element left open is reported as an error.
        parser.feed(buffer.data(), n, n == 0);
        if (n == 0) {
            break;
        }
    }
}

}  // namespace package
