#include "TessalCore/Web/TessalWebClient.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebHTML.h"
#include "TessalCore/Web/TessalWebURLPolicy.h"
#include "TessalCore/Web/TessalWebsiteSitemapDiscovery.h"
#include "TessalCore/Web/TessalWebsiteSitemapLimits.h"

namespace tessal {
namespace {

using std::chrono::seconds;

[[noreturn]] void fail(TessalWebError::Kind kind) { throw TessalWebError(kind); }

std::string normalizedQuery(std::string_view query) {
    std::string out;
    std::string word;
    for (char32_t scalar : text::scalars(query)) {
        if (text::isWhitespace(scalar)) {
            if (!word.empty()) out += (out.empty() ? "" : " ") + word;
            word.clear();
        } else {
            word += text::fromScalar(scalar);
        }
    }
    if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    return out;
}

// Everything but the unreserved characters is escaped, so "&", "=" and "+" in a query
// stay part of it.
std::string queryValueEncoded(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            auto byte = static_cast<unsigned char>(c);
            out += {'%', hex[byte >> 4], hex[byte & 0xF]};
        }
    }
    return out;
}

std::shared_ptr<const TessalWebTransport> pageTransport(const TessalWebURLSessionTransport::Environment& environment) {
    return std::make_shared<TessalWebURLSessionTransport>(TessalWebLimits::textMediaTypes, seconds(20), seconds(30),
                                                          environment);
}

}  // namespace

TessalWebClient::TessalWebClient() : TessalWebClient(Configuration()) {}

TessalWebClient::TessalWebClient(Configuration configuration)
    : TessalWebClient(pageTransport(configuration.environment), configuration) {}

TessalWebClient::TessalWebClient(std::shared_ptr<const TessalWebTransport> transport, Configuration configuration)
    : configuration_(std::move(configuration)), transport_(std::move(transport)) {
    sitemapTransport_ = std::make_shared<TessalWebURLSessionTransport>(
        TessalWebsiteSitemapLimits::metadataMediaTypes, seconds(4), seconds(6), configuration_.environment);
}

std::string TessalWebClient::documentText(const TessalWebResponse& response) const {
    if (response.body.size() > TessalWebURLSessionTransport::maximumBodyBytes)
        fail(TessalWebError::Kind::responseTooLarge);
    bool accepted = false;
    for (const std::string& type : TessalWebLimits::textMediaTypes) accepted = accepted || type == response.mediaType;
    if (!accepted) fail(TessalWebError::Kind::unsupportedContent);
    // A charset the server names plays no part. Windows-1252 decodes every byte.
    if (text::isValidUtf8(response.body)) return response.body;
    return text::fromWindows1252(response.body);
}

std::vector<TessalWebSource> TessalWebClient::search(std::string_view query) const {
    task::checkCancellation();
    std::string normalized = normalizedQuery(text::sanitizeUtf8(query));
    if (normalized.empty() || normalized.size() > TessalWebLimits::maximumQueryBytes ||
        text::containsControlCharacters(normalized)) {
        fail(TessalWebError::Kind::invalidQuery);
    }
    auto endpoint = URLComponents::parse(configuration_.searchEndpoint);
    if (!endpoint) fail(TessalWebError::Kind::unavailable);
    endpoint->percentEncodedQuery = "q=" + queryValueEncoded(normalized);
    endpoint->percentEncodedFragment.reset();

    TessalWebResponse response = transport_->fetch(endpoint->string());
    task::checkCancellation();
    std::string page = documentText(response);
    if (response.mediaType == "text/plain") fail(TessalWebError::Kind::unsupportedContent);
    auto sources = TessalWebHTML::searchSources(page, response.url, configuration_.searchEngineDomain);
    if (sources.empty()) fail(TessalWebError::Kind::noResults);
    return sources;
}

TessalWebPage TessalWebClient::read(std::string_view url) const {
    task::checkCancellation();
    std::string pageURL = TessalWebURLPolicy::validated(url);
    TessalWebResponse response = transport_->fetch(pageURL);
    task::checkCancellation();
    std::string document = documentText(response);

    TessalWebPage page;
    std::optional<std::string> title;
    std::string content;
    if (response.mediaType == "text/plain") {
        content = std::move(document);
        if (text::isWhitespaceOrEmpty(content)) fail(TessalWebError::Kind::unsupportedContent);
    } else {
        TessalWebHTMLDocument parsed = TessalWebHTMLDocument::parse(document);
        content = TessalWebHTML::text(parsed);
        if (content.empty()) fail(TessalWebError::Kind::unsupportedContent);
        title = TessalWebHTML::pageTitle(parsed);
        page.links = TessalWebHTML::pageLinks(parsed, pageURL);
    }
    page.text = text::graphemePrefix(content, TessalWebLimits::maximumPageCharacters);
    if (!title) {
        auto components = URLComponents::parse(pageURL);
        title = components && components->host ? *components->host : pageURL;
    }
    page.source = {*title, pageURL, text::graphemePrefix(page.text, TessalWebLimits::maximumExcerptCharacters)};
    page.retrievedAt = std::chrono::system_clock::now();
    return page;
}

std::vector<std::string> TessalWebClient::sitemapPages(const TessalWebsiteScope& scope) const {
    return TessalWebsiteSitemapDiscovery(*sitemapTransport_).pageURLs(scope);
}

}  // namespace tessal
