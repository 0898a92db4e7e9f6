/*
 * Checks the raw bytes first, then lets expat walk the document in one call and gathers locations
 * through three callbacks that share one State. The depth counter tells the callbacks where they
 * are: 1 is the root, 2 an entry, 3 a field of the entry. Text is collected only between the start
 * and end of an accepted "loc" element, and is made canonical at its end. A callback rejects the
 * whole document by stopping the parser, which makes the parse call fail.
 */
#include "TessalCore/Web/TessalWebsiteSitemapParser.h"

#include <expat.h>

#include <unordered_set>

#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebsiteSitemapLimits.h"

namespace tessal::TessalWebsiteSitemapParser {
namespace {

// expat puts this between namespace URI and local name. A local name cannot contain a line break,
// so splitting at the last one is unambiguous.
constexpr char namespaceSeparator = '\n';

struct Name {
    std::optional<std::string> namespaceURI;
    std::string localName;
};

// An element without a namespace arrives with no separator and gets nullopt, which is different
// from any URI when compared.
Name splitName(const XML_Char* raw) {
    std::string_view name(raw);
    auto separator = name.rfind(namespaceSeparator);
    if (separator == std::string_view::npos) return {std::nullopt, std::string(name)};
    return {std::string(name.substr(0, separator)), std::string(name.substr(separator + 1))};
}

struct State {
    XML_Parser parser = nullptr;
    const TessalWebsiteScope* scope = nullptr;
    std::string baseURL;
    // Number of elements open at the moment; onStart raises it first, onEnd lowers it last.
    std::size_t depth = 0;
    std::optional<std::string> rootNamespace;
    bool isIndex = false;
    // Whether the latest element at depth 2 is an entry of the kind the root calls for.
    bool isEntry = false;
    // Holds a value only while an accepted location is being collected; nullopt makes onCharacters
    // and onEnd ignore the element.
    std::optional<std::string> locationText;
    std::size_t locationBytes = 0;
    std::vector<std::string> locations;
    std::unordered_set<std::string> seen;
};

void onStart(void* context, const XML_Char* rawName, const XML_Char**) {
    auto* state = static_cast<State*>(context);
    ++state->depth;
    Name name = splitName(rawName);
    if (state->depth == 1) {
        if (name.localName == "sitemapindex" || name.localName == "urlset") {
            // The root may use whatever namespace it likes, but entries and their "loc" must then
            // share it. An extension's own "loc" in another namespace is thus passed over.
            state->rootNamespace = name.namespaceURI;
            state->isIndex = name.localName == "sitemapindex";
        } else {
            // XML_FALSE makes the stop final rather than a pause that can be resumed.
            XML_StopParser(state->parser, XML_FALSE);
        }
    } else if (state->depth == 2) {
        std::string_view entry = state->isIndex ? "sitemap" : "url";
        state->isEntry = name.namespaceURI == state->rootNamespace && name.localName == entry;
    } else if (state->depth == 3) {
        // Once 200 locations are held, later ones are ignored, yet parsing goes on, so a malformed
        // tail still rejects the document.
        if (state->isEntry && name.namespaceURI == state->rootNamespace && name.localName == "loc" &&
            state->locations.size() < TessalWebsiteSitemapLimits::maximumPageURLs) {
            state->locationText = std::string();
            state->locationBytes = 0;
        }
    } else {
        // An element nested inside "loc" discards that location, so text on either side of it is
        // never joined into one address.
        state->locationText.reset();
        if (state->depth > TessalWebsiteSitemapLimits::maximumElementDepth) XML_StopParser(state->parser, XML_FALSE);
    }
}

// expat may deliver one text in several pieces, so they are appended and counted together.
void onCharacters(void* context, const XML_Char* characters, int length) {
    auto* state = static_cast<State*>(context);
    if (state->depth != 3 || !state->locationText || length <= 0) return;
    state->locationBytes += static_cast<std::size_t>(length);
    if (state->locationBytes > TessalWebsiteSitemapLimits::maximumLocationBytes) {
        // Too long a location is dropped, not cut: pieces of 2,000 and 49 bytes make 2,049, and
        // later pieces then find no value to append to.
        state->locationText.reset();
    } else {
        state->locationText->append(characters, static_cast<std::size_t>(length));
    }
}

void onEnd(void* context, const XML_Char*) {
    auto* state = static_cast<State*>(context);
    if (state->depth == 3 && state->locationText) {
        std::string text = std::move(*state->locationText);
        state->locationText.reset();
        auto canonical = state->scope->canonicalPageURL(text, state->baseURL);
        // Duplicates are judged by canonical form, so two spellings of one address count once.
        if (canonical && state->seen.insert(*canonical).second) state->locations.push_back(std::move(*canonical));
    }
    if (state->depth > 0) --state->depth;
}

// A plain byte search that ignores ASCII case. It also matches inside a comment or CDATA section,
// which refuses the document as well.
bool containsDoctype(std::string_view text) {
    static constexpr std::string_view doctype = "<!doctype";
    for (std::size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 1)) {
        // Fewer than nine bytes remain, and later matches would have fewer still.
        if (text.size() - at < doctype.size()) return false;
        bool same = true;
        for (std::size_t index = 2; index < doctype.size() && same; ++index) {
            char c = text[at + index];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == doctype[index];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

std::optional<TessalWebsiteSitemapDocument> parse(std::string_view bytes, const TessalWebsiteScope& scope,
                                                  std::string_view baseURL) {
    // This limit also keeps the length within the int that XML_Parse takes.
    if (bytes.size() > TessalWebsiteSitemapLimits::maximumResponseBytes) return std::nullopt;
    if (!text::isValidUtf8(bytes)) return std::nullopt;
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    if (containsDoctype(bytes)) return std::nullopt;

    XML_Parser parser = XML_ParserCreateNS(nullptr, namespaceSeparator);
    if (!parser) return std::nullopt;
    State state;
    state.parser = parser;
    state.scope = &scope;
    state.baseURL = std::string(baseURL);
    // expat keeps this pointer to the local State, which stays alive until after the parser is
    // freed.
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onCharacters);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // XML_TRUE marks the input as complete, so an element left open is an error.
    XML_Status status = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    // A late failure also throws away the locations gathered before it.
    if (status != XML_STATUS_OK) return std::nullopt;
    return TessalWebsiteSitemapDocument{state.isIndex, std::move(state.locations)};
}

}  // namespace tessal::TessalWebsiteSitemapParser
