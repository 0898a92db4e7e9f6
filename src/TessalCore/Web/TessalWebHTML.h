#pragma once

// Reads HTML for the web features: readable page text, the page title, a search engine's
// results and a page's same-site links. Each reads a document parsed once (see
// TessalWebHTMLDocument); the string forms parse it first.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Web/TessalWebHTMLDocument.h"
#include "TessalCore/Web/TessalWebSource.h"

namespace tessal::TessalWebHTML {

inline constexpr std::string_view defaultSearchEngineDomain = "duckduckgo.com";

// Text outside comments and head, title, script, style, noscript, svg and template
// elements, with a space at every tag boundary, white space collapsed and trimmed, and
// other C0 and C1 controls dropped.
std::string text(const TessalWebHTMLDocument& document);
std::string text(std::string_view html);

// The text of the first title element, at most 240 characters; nullopt when empty.
std::optional<std::string> pageTitle(const TessalWebHTMLDocument& document);
std::optional<std::string> pageTitle(std::string_view html);

// At most 10 results of a results page: links of class "result__a" (their "uddg"
// target on the engine's own domain), each with the first "result__snippet" element
// before the next result link; only public HTTPS targets, each once.
std::vector<TessalWebSource> searchSources(const TessalWebHTMLDocument& document, std::string_view baseURL,
                                           std::string_view engineDomain = defaultSearchEngineDomain);
std::vector<TessalWebSource> searchSources(std::string_view html, std::string_view baseURL,
                                           std::string_view engineDomain = defaultSearchEngineDomain);

// The same-site links of `a` and `area` elements (a `base` element's href honoured,
// download links skipped), canonical, each once, at most 128. Throws CancellationError.
std::vector<std::string> pageLinks(const TessalWebHTMLDocument& document, std::string_view pageURL);
std::vector<std::string> pageLinks(std::string_view html, std::string_view pageURL);

}  // namespace tessal::TessalWebHTML
