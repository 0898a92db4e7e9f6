/*
 * Turns the flat event list of a parsed document into page text, a title, search results or
 * same-site links. The readers work on index ranges: a start tag's `end` lets a loop read an
 * element's content or jump over it, so nothing recurses. Page text, titles and excerpts all come
 * from textOf, which ends in collapsedWhitespace. Search results pass from isResultLink through
 * searchTarget and its address policy, while page links are resolved against the base address and
 * filtered by TessalWebsiteScope. No state is kept between calls.
 */
#include "TessalCore/Web/TessalWebHTML.h"

#include <unordered_set>

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebPageLinks.h"
#include "TessalCore/Web/TessalWebURLPolicy.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal::TessalWebHTML {
namespace {

using Event = TessalWebHTMLDocument::Event;

constexpr std::size_t maximumResults = 10;
constexpr std::size_t maximumTitleCharacters = 240;
// Equal to TessalWebLimits::maximumExcerptCharacters but a constant of its own, so changing one
// leaves the other as it was.
constexpr std::size_t maximumExcerptCharacters = 1200;

// Names are compared in lower case, as the parser stores them. "head" is listed here but not in
// isLinkFreeElement, because pageLinks has to find the base element inside it.
bool isTextFreeElement(std::string_view name) {
    return name == "head" || name == "title" || name == "script" || name == "style" || name == "noscript" ||
           name == "svg" || name == "template";
}

// "textarea" and "iframe" are listed only here: their text still reaches textOf, but tags inside
// them give no links.
bool isLinkFreeElement(std::string_view name) {
    return name == "title" || name == "script" || name == "style" || name == "noscript" || name == "svg" ||
           name == "template" || name == "textarea" || name == "iframe";
}

// C0 and C1 controls and U+007F that are not white space carry nothing a reader sees.
bool isDroppedControl(char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F); }

// White space runs (U+00A0 among them, which is how "&nbsp;" becomes a plain space)
// collapse to one space; both ends are trimmed; other controls are dropped.
std::string collapsedWhitespace(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    bool pendingSpace = false;
    for (std::size_t index = 0; index < raw.size();) {
        auto byte = static_cast<unsigned char>(raw[index]);
        if (byte < 0x80) {
            // White space is tested before controls because 0x09 to 0x0D also lie below 0x20;
            // dropped as controls, they would join the words on either side.
            bool space = byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
            if (space) {
                pendingSpace = true;
            } else if (!isDroppedControl(byte)) {
                // A space is written only when a visible character follows, so none is left at the
                // end, and the test on `out` keeps one from the start: "  a \n b " becomes "a b".
                if (pendingSpace && !out.empty()) out.push_back(' ');
                pendingSpace = false;
                out.push_back(static_cast<char>(byte));
            }
            ++index;
            continue;
        }
        const text::Utf8Scalar scalar = text::scalarAt(raw, index);
        if (text::isWhitespace(scalar.value)) {
            pendingSpace = true;
        } else if (!isDroppedControl(scalar.value)) {
            if (pendingSpace && !out.empty()) out.push_back(' ');
            pendingSpace = false;
            out.append(raw.substr(index, scalar.length));
        }
        index += scalar.length;
    }
    return out;
}

// The readable text of events [begin, end): text-free elements and comments dropped,
// a space at every tag boundary. No recursion: a counter of open text-free elements.
std::string textOf(const std::deque<Event>& events, std::size_t begin, std::size_t end) {
    std::string raw;
    for (std::size_t index = begin; index < end; ++index) {
        const Event& event = events[index];
        switch (event.kind) {
            case Event::Kind::text:
                raw += event.text;
                break;
            case Event::Kind::startTag:
                raw.push_back(' ');
                // Jumps to the end tag, which the loop's own increment then passes: for a script
                // at 4 with `end` 6, reading goes on at 7. The bound keeps the jump inside the
                // caller's range, and the space pushed above already separates the text on both
                // sides.
                if (isTextFreeElement(event.name) && event.end > index) index = std::min(event.end, end);
                break;
            case Event::Kind::endTag:
            case Event::Kind::comment:
                raw.push_back(' ');
                break;
        }
    }
    return collapsedWhitespace(raw);
}

// `needle` occurs in the class value as a whole word (letters, digits and "_" around it
// would make it another word).
bool hasClassWord(const Event& event, std::string_view needle) {
    const auto* attribute = event.attribute("class");
    if (!attribute || !attribute->value) return false;
    const std::string& value = *attribute->value;
    auto isWord = [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    // Goes on after a partial hit, since a later one may be whole: in "result__arrow result__a"
    // the first hit is followed by "r" and fails, the second ends the value and matches. A hyphen
    // is no word character, so it counts as a boundary.
    for (std::size_t at = value.find(needle); at != std::string::npos; at = value.find(needle, at + 1)) {
        bool before = at == 0 || !isWord(value[at - 1]);
        std::size_t after = at + needle.size();
        if (before && (after == value.size() || !isWord(value[after]))) return true;
    }
    return false;
}

// searchSources dereferences the href and its value unchecked, relying on this test having found
// both present and not empty.
bool isResultLink(const Event& event) {
    if (event.kind != Event::Kind::startTag || event.name != "a" || !hasClassWord(event, "result__a")) return false;
    const auto* href = event.attribute("href");
    return href && href->value && !href->value->empty();
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The public target of a result link: the "uddg" parameter of a link on the engine's
// own domain, then the address policy.
std::optional<std::string> searchTarget(const URLComponents& link, std::string_view engineDomain) {
    std::string candidate = link.string();
    std::string host = asciiLowercased(link.host.value_or(""));
    std::string domain = asciiLowercased(engineDomain);
    // The leading dot keeps a host that merely ends in the same letters from matching:
    // "html.duckduckgo.com" is on "duckduckgo.com", "notduckduckgo.com" is not.
    bool onEngine = host == domain || (host.size() > domain.size() && text::endsWith(host, "." + domain));
    if (onEngine && link.percentEncodedQuery) {
        // The query is split while still encoded, so a "%26" inside the target stays part of its
        // value instead of cutting it short. The first "uddg" decides; if it has no value, or one
        // that cannot be decoded or parsed, the link's own address remains the candidate.
        for (const std::string& item : text::split(*link.percentEncodedQuery, "&")) {
            auto equals = item.find('=');
            auto name = percentDecoded(std::string_view(item).substr(0, equals));
            if (!name || *name != "uddg") continue;
            if (equals == std::string::npos) break;
            auto value = percentDecoded(std::string_view(item).substr(equals + 1));
            if (value && URLComponents::parse(*value)) candidate = *value;
            break;
        }
    }
    // A refusal by the policy only drops this one result; exceptions of other types pass through
    // to the caller.
    try {
        return TessalWebURLPolicy::validated(candidate);
    } catch (const TessalWebError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string text(const TessalWebHTMLDocument& document) {
    return textOf(document.events(), 0, document.events().size());
}

std::string text(std::string_view html) { return text(TessalWebHTMLDocument::parse(html)); }

std::optional<std::string> pageTitle(const TessalWebHTMLDocument& document) {
    const auto& events = document.events();
    for (std::size_t index = 0; index < events.size(); ++index) {
        const Event& event = events[index];
        if (event.kind != Event::Kind::startTag || event.name != "title") continue;
        // Starts after the title's own start tag, because textOf treats title as text-free and
        // would skip the whole element.
        std::string title = textOf(events, index + 1, std::max(event.end, index + 1));
        // The first title element decides even when it is empty; later ones are not tried.
        if (title.empty()) return std::nullopt;
        return text::graphemePrefix(title, maximumTitleCharacters);
    }
    return std::nullopt;
}

std::optional<std::string> pageTitle(std::string_view html) { return pageTitle(TessalWebHTMLDocument::parse(html)); }

std::vector<TessalWebSource> searchSources(const TessalWebHTMLDocument& document, std::string_view baseURL,
                                           std::string_view engineDomain) {
    const auto& events = document.events();
    // The links are gathered before any is judged, so that a link refused below still marks where
    // the previous result's region ends.
    std::vector<std::size_t> links;
    for (std::size_t index = 0; index < events.size(); ++index) {
        if (isResultLink(events[index])) links.push_back(index);
    }
    std::vector<TessalWebSource> results;
    std::unordered_set<std::string> taken;
    for (std::size_t position = 0; position < links.size() && results.size() < maximumResults; ++position) {
        std::size_t start = links[position];
        const Event& link = events[start];
        std::size_t linkEnd = std::max(link.end, start + 1);
        auto resolved = resolvedReference(*link.attribute("href")->value, baseURL);
        if (!resolved) continue;
        auto target = searchTarget(*resolved, engineDomain);
        // Duplicates are recognised by the validated target, so two different engine links leading
        // to the same page give one result.
        if (!target || !taken.insert(*target).second) continue;
        std::string title = textOf(events, start + 1, linkEnd);
        if (title.empty()) continue;

        // With result links at 10 and 40, the first one's snippet is looked for only before 40, so
        // a result without a snippet does not borrow its neighbour's. Such a result is kept with
        // an empty excerpt.
        std::size_t regionEnd = position + 1 < links.size() ? links[position + 1] : events.size();
        std::string excerpt;
        for (std::size_t index = linkEnd; index < regionEnd; ++index) {
            const Event& event = events[index];
            if (event.kind != Event::Kind::startTag) continue;
            if ((event.name == "a" || event.name == "div" || event.name == "span") &&
                hasClassWord(event, "result__snippet")) {
                // Begins after the snippet's start tag; the lower bound of index + 1 keeps the
                // range from running backwards.
                excerpt = textOf(events, index + 1, std::min(std::max(event.end, index + 1), events.size()));
                break;
            }
        }
        results.push_back({text::graphemePrefix(title, maximumTitleCharacters), *target,
                           text::graphemePrefix(excerpt, maximumExcerptCharacters)});
    }
    return results;
}

std::vector<TessalWebSource> searchSources(std::string_view html, std::string_view baseURL,
                                           std::string_view engineDomain) {
    return searchSources(TessalWebHTMLDocument::parse(html), baseURL, engineDomain);
}

std::vector<std::string> pageLinks(const TessalWebHTMLDocument& document, std::string_view pageURL) {
    task::checkCancellation();
    if (pageURL.size() > TessalWebPageLinks::maximumURLBytes) return {};
    const auto& events = document.events();

    // Start tags outside link-free elements, in order.
    std::vector<std::size_t> tags;
    for (std::size_t index = 0; index < events.size(); ++index) {
        const Event& event = events[index];
        if (event.kind != Event::Kind::startTag) continue;
        tags.push_back(index);
        // The element's own start tag is already recorded; only the tags inside it are passed
        // over.
        if (isLinkFreeElement(event.name) && event.end > index) index = event.end;
    }

    // The first base element with an href decides for the whole page, including links that stand
    // before it, which is why this pass precedes the link pass. If its href does not resolve, the
    // page's own address stays the base.
    std::string base(pageURL);
    for (std::size_t index : tags) {
        const Event& event = events[index];
        if (event.name != "base") continue;
        const auto* href = event.attribute("href");
        if (!href) continue;
        std::string value = text::trimmed(href->value.value_or(""));
        auto resolved = resolvedReference(value, pageURL);
        if (resolved) base = resolved->string();
        break;
    }

    TessalWebsiteScope scope(pageURL);
    // Seeding the set with the page's own canonical address keeps links back to the same page out
    // of the result.
    std::unordered_set<std::string> taken{scope.seedURL()};
    std::vector<std::string> result;
    for (std::size_t index : tags) {
        const Event& event = events[index];
        if (event.name != "a" && event.name != "area") continue;
        if (event.attribute("download")) continue;
        const auto* href = event.attribute("href");
        if (!href) continue;
        std::string value = text::trimmed(href->value.value_or(""));
        if (value.empty() || value.size() > TessalWebPageLinks::maximumURLBytes) continue;
        auto resolved = resolvedReference(value, base);
        if (!resolved) continue;
        task::checkCancellation();
        std::string absolute = resolved->string();
        // Measured again after resolving, because a short relative reference can grow past the
        // limit once joined to a long base.
        if (absolute.size() > TessalWebPageLinks::maximumURLBytes) continue;
        auto canonical = scope.canonicalPageURL(absolute);
        // Duplicates are compared in canonical form, so different spellings that the scope maps to
        // one address are returned once, at the place of the first.
        if (!canonical || !taken.insert(*canonical).second) continue;
        result.push_back(std::move(*canonical));
        if (result.size() == TessalWebPageLinks::maximumCount) break;
    }
    return result;
}

std::vector<std::string> pageLinks(std::string_view html, std::string_view pageURL) {
    return pageLinks(TessalWebHTMLDocument::parse(html), pageURL);
}

}  // namespace tessal::TessalWebHTML
