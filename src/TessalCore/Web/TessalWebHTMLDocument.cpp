/*
 * Feeds HTML to libxml2's SAX interface and records what it reports as a flat event list. parse
 * first repairs the input (UTF-8, NUL, numeric references), then installs its own handler table,
 * with a Builder on the stack as the callbacks' shared state. onStart pushes the index of each
 * start tag on the Builder's `open` stack, and onEnd pops it and stores the index of the end tag.
 * Whatever is still open afterwards is closed by parse itself, so each start tag in a returned
 * document has an `end` greater than its own index.
 */
#include "TessalCore/Web/TessalWebHTMLDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <cstdint>
#include <cstring>

#include "Platform/Text.h"

namespace tessal {
namespace {

using Event = TessalWebHTMLDocument::Event;

// libxml2 looks through every open element for each end tag it cannot match, so a page
// of deeply nested elements followed by stray end tags would take quadratic time. The
// document is read up to the element that would open past this depth; real pages stay
// far below it.
constexpr std::size_t maximumDepth = 512;

// Lives on parse's stack and owns neither pointer. `open` holds the innermost element last, and
// its size is the current depth.
struct Builder {
    htmlParserCtxtPtr context = nullptr;
    std::deque<Event>* events = nullptr;
    std::vector<std::size_t> open;  // indices of open start tags

    void appendText(const xmlChar* characters, int length) {
        if (length <= 0) return;
        std::string_view chunk(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length));
        // The parser may deliver one run of text in several calls, for instance around a character
        // reference; joining them leaves one text event per run. A tag or comment in between
        // starts a new one.
        if (!events->empty() && events->back().kind == Event::Kind::text) {
            events->back().text.append(chunk);
            return;
        }
        Event event;
        event.kind = Event::Kind::text;
        event.text = std::string(chunk);
        events->push_back(std::move(event));
    }
};

std::string lowerAscii(const xmlChar* name) {
    std::string out = name ? reinterpret_cast<const char*>(name) : "";
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

void onStart(void* context, const xmlChar* name, const xmlChar** attributes) {
    auto* builder = static_cast<Builder*>(context);
    // With 512 elements open, the next start tag stops the parser and is not recorded itself.
    // Events gathered so far stay, and parse closes the open elements.
    if (builder->open.size() >= maximumDepth) {
        xmlStopParser(builder->context);
        return;
    }
    Event event;
    event.kind = Event::Kind::startTag;
    event.name = lowerAscii(name);
    // The array lists names and values in turn and ends with a null name; it is null itself for a
    // tag without attributes. A null value means the attribute had no "=", which stays distinct
    // from an empty string.
    for (const xmlChar** pair = attributes; pair && pair[0]; pair += 2) {
        TessalWebHTMLDocument::Attribute attribute;
        attribute.name = lowerAscii(pair[0]);
        if (pair[1]) attribute.value = reinterpret_cast<const char*>(pair[1]);
        event.attributes.push_back(std::move(attribute));
    }
    // Must come before the push below, while the size still equals the index the new event will
    // get.
    builder->open.push_back(builder->events->size());
    builder->events->push_back(std::move(event));
}

void onEnd(void* context, const xmlChar* name) {
    auto* builder = static_cast<Builder*>(context);
    Event event;
    event.kind = Event::Kind::endTag;
    event.name = lowerAscii(name);
    // Pairs by nesting, not by name. The size before the push is the end tag's own index: a start
    // tag at 0 with text at 1 gets `end` 2. With nothing open, the end tag is recorded without a
    // partner.
    if (!builder->open.empty()) {
        (*builder->events)[builder->open.back()].end = builder->events->size();
        builder->open.pop_back();
    }
    builder->events->push_back(std::move(event));
}

void onCharacters(void* context, const xmlChar* characters, int length) {
    static_cast<Builder*>(context)->appendText(characters, length);
}

void onComment(void* context, const xmlChar*) {
    Event event;
    event.kind = Event::Kind::comment;
    static_cast<Builder*>(context)->events->push_back(std::move(event));
}

// Recorded as a comment event with its content discarded, so it still separates the text on both
// sides.
void onProcessingInstruction(void* context, const xmlChar*, const xmlChar*) { onComment(context, nullptr); }

// Swallows parse errors, which libxml2 would otherwise print to standard error.
void onStructuredError(void*, xmlErrorPtr) {}

// The characters XML 1.0 allows: surrogates, U+FFFE, U+FFFF and most C0 controls are left out.
bool isXmlCharacter(std::uint32_t value) {
    return value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF) ||
           (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
}

int digitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hexadecimal) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The parser silently drops a numeric reference whose value is no character ("&#;",
// "&#x110000;", "&#1;"), and decodes one to U+007F. Such a reference is read the way
// the parser reads it, and its "&" is escaped beforehand, so that the reference stays
// in the text as written.
std::string escapingUnusableReferences(std::string input) {
    if (input.find("&#") == std::string::npos) return input;
    std::string out;
    out.reserve(input.size() + 64);
    std::size_t from = 0;
    for (std::size_t at = input.find("&#"); at != std::string::npos; at = input.find("&#", at + 1)) {
        out.append(input, from, at - from);
        std::size_t index = at + 2;
        const bool hexadecimal = index < input.size() && (input[index] == 'x' || input[index] == 'X');
        if (hexadecimal) ++index;
        std::uint32_t value = 0;
        for (; index < input.size() && input[index] != ';'; ++index) {
            int digit = digitValue(input[index], hexadecimal);
            if (digit < 0) break;
            // The value stops growing once it passes the last code point, so it cannot wrap.
            // "&#4294967361;" halts at 4294967 and is escaped, where 32-bit arithmetic would have
            // come round to 65, the letter "A".
            if (value < 0x110000) value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        // Only the "&" is rewritten; the rest is copied by the next append, as `from` points just
        // behind it. "&#1;" becomes "&amp;#1;", while "&#65;" is unchanged.
        out += isXmlCharacter(value) && value != 0x7F ? "&" : "&amp;";
        from = at + 1;
    }
    out.append(input, from, std::string::npos);
    return out;
}

}  // namespace

// The comparison is exact and stored names are in lower case, so the name asked for must be too.
// The pointer lives only as long as the event.
const TessalWebHTMLDocument::Attribute* TessalWebHTMLDocument::Event::attribute(std::string_view attributeName) const {
    for (const Attribute& candidate : attributes) {
        if (candidate.name == attributeName) return &candidate;
    }
    return nullptr;
}

TessalWebHTMLDocument TessalWebHTMLDocument::parse(std::string_view html) {
    TessalWebHTMLDocument document;
    std::string input = text::isValidUtf8(html) ? std::string(html) : text::sanitizeUtf8(html);
    // The length is passed explicitly because a view made from the bare literal would be empty.
    if (input.find('\0') != std::string::npos)
        input = text::replacingAll(input, std::string_view("\0", 1), "\xEF\xBF\xBD");
    input = escapingUnusableReferences(std::move(input));
    if (input.empty()) return document;

    htmlSAXHandler handler;
    // Callbacks left null are simply not called. White space and CDATA go to onCharacters as well,
    // so script and style content also arrives as text events, for the readers to skip.
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;  // so that the structured error handler below is used
    handler.startElement = onStart;
    handler.endElement = onEnd;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCharacters;
    handler.comment = onComment;
    handler.processingInstruction = onProcessingInstruction;
    handler.serror = onStructuredError;

    htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(input.data(), static_cast<int>(input.size()));
    // Failing to set up the parser yields a document without events, not an exception.
    if (!context) return document;
    Builder builder;
    builder.context = context;
    builder.events = &document.events_;
    if (context->sax) xmlFree(context->sax);
    // Allocated with xmlMalloc because htmlFreeParserCtxt releases the table with libxml2's own
    // deallocator.
    context->sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(htmlSAXHandler)));
    if (!context->sax) {
        htmlFreeParserCtxt(context);
        return document;
    }
    std::memcpy(context->sax, &handler, sizeof handler);
    context->userData = &builder;
    // NOIMPLIED keeps the parser from adding html and body elements the page does not contain;
    // IGNORE_ENC makes it disregard a declared charset, as the text is already UTF-8 here.
    htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC |
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | XML_PARSE_HUGE);
    // The NOERROR option clears the handlers; errors still go nowhere.
    context->sax->serror = onStructuredError;
    context->sax->initialized = XML_SAX2_MAGIC;
    xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
    htmlParseDocument(context);
    htmlFreeParserCtxt(context);

    // Elements the parser left open end with the document.
    while (!builder.open.empty()) {
        // Closes the innermost element first to keep the nesting: with starts at 0 and 1 still
        // open after text at 2, the inner one ends at 3 and the outer one at 4.
        Event event;
        event.kind = Event::Kind::endTag;
        event.name = document.events_[builder.open.back()].name;
        document.events_[builder.open.back()].end = document.events_.size();
        builder.open.pop_back();
        document.events_.push_back(std::move(event));
    }
    return document;
}

}  // namespace tessal
