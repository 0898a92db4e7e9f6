// The web evidence of a chat request, on the generation's worker: a search or the
// user's links read as pages, or a whole website crawled for an analysis. Every
// activity line and every ownership check is one main-thread slice; reads and searches
// run here, never on the main thread.

#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Browser/TessalWebLinkScanner.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Web/TessalWebAccessing.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebsiteCrawler.h"

namespace tessal {
namespace {

// Gathers web text for one reply, either as a bounded evidence block for the prompt or as the
// analysis of a crawled site. Both ways start with beginWebLookup, which takes what the worker
// needs from the model in one main-thread slice, and then read pages through readWebPage. Between
// the slow steps they call recordWebActivity, which throws CancellationError once the reply is no
// longer current, so a stopped run ends at the next check. That error has to pass through the
// handlers that tolerate other failures.
constexpr std::size_t kActivityDetailCharacters = 300;
constexpr std::size_t kQueryBytes = 500;
constexpr std::size_t kSourcesRead = 3;
constexpr std::size_t kExcerptBytes = 350;
constexpr std::size_t kSourceListBytes = 5'000;
constexpr std::size_t kPageTextBytes = 3'500;
// Caps the whole digest. The source list and three full pages can take 5,000 + 3 * 3,500 = 15,500
// bytes, which leaves 500 for the page headings; anything beyond that is cut from the end.
constexpr std::size_t kDigestBytes = 16'000;

std::string prefix(std::string_view text, std::size_t limit) {
    return TessalConversationRequestContext::bytePrefix(text, limit);
}

std::string readingTitle() { return TessalAppText::string("controlReadingWebPage", "Reading a source"); }

// The prompt's words joined by single spaces.
std::string normalizedQuery(std::string_view prompt) {
    std::vector<char32_t> words;
    bool pendingSpace = false;
    for (char32_t scalar : text::scalars(prompt)) {
        if (text::isWhitespace(scalar)) {
            // Leading white space sets no pending space and trailing white space is never written,
            // so a blank prompt gives an empty query.
            pendingSpace = !words.empty();
            continue;
        }
        if (pendingSpace) words.push_back(U' ');
        pendingSpace = false;
        words.push_back(scalar);
    }
    return text::fromScalars(words);
}

bool isHTTPS(const std::string& url) {
    const auto components = URLComponents::parse(url);
    return components && components->scheme && text::lowercased(*components->scheme) == "https";
}

// The explicit http and https links of a prompt, in order, duplicates kept.
std::vector<std::string> requestedWebURLs(std::string_view prompt) { return TessalWebLinkScanner::links(prompt); }

// Rethrows the stored error to learn its type. Any other error, cancellation included, gives
// false, so readWebPage passes it on instead of trying the rendered reader.
bool isUnsupportedContent(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TessalWebError& failure) {
        return failure.kind() == TessalWebError::Kind::unsupportedContent;
    } catch (...) {
        return false;
    }
}

}  // namespace

void TessalSendingModel::setReadRenderedWebPage(TessalReadRenderedWebPage reader) {
    // The worker never reads this member directly: beginWebLookup takes it on the main thread, so
    // a new reader counts from the next lookup.
    TESSAL_ASSERT_ON_MAIN(*executor_);
    readRenderedWebPage_ = std::move(reader);
}

TessalSendingModel::WebLookup TessalSendingModel::beginWebLookup(const Run& send,
                                                                 const TessalResponseIdentity& identity,
                                                                 const std::string& title,
                                                                 const std::optional<std::string>& detail) {
    WebLookup lookup;
    // The slice fills lookup by reference, so it has to be finished before this call returns. If
    // the reply is no longer current, lookup is not used at all.
    if (!onMainIfCurrent(send, identity, [&](TessalSendingModel& pipeline) {
            lookup.access = pipeline.host_.webAccess();
            lookup.rendered = pipeline.readRenderedWebPage_;
            lookup.scheduled = TessalScheduledRunState::running(pipeline.scheduledRun_);
            pipeline.recordActivity(title, detail, identity.conversationID, identity.messageID);
        }))
        throw CancellationError();
    return lookup;
}

void TessalSendingModel::recordWebActivity(const Run& send, const TessalResponseIdentity& identity,
                                           const std::string& title, const std::optional<std::string>& detail) {
    if (!onMainIfCurrent(send, identity, [&](TessalSendingModel& pipeline) {
            // An empty title writes no line, which makes the call a pure ownership check.
            if (!title.empty()) pipeline.recordActivity(title, detail, identity.conversationID, identity.messageID);
        }))
        throw CancellationError();
}

// Tries the plain read first and falls back to the rendered reader only for unsupported content,
// when the caller allows it and no scheduled task was running as the lookup began. Other failures
// reach the caller unchanged.
TessalWebPage TessalSendingModel::readWebPage(const Run& send, const TessalResponseIdentity& identity,
                                              const WebLookup& lookup, const std::string& url, bool mayRender,
                                              const std::optional<TessalWebsiteScope>& scope) {
    try {
        return lookup.access->read(url);
    } catch (...) {
        const auto failure = std::current_exception();
        if (!mayRender || lookup.scheduled || !isUnsupportedContent(failure)) throw;
    }
    // The plain read may have taken long, so ownership is checked again before a page is rendered
    // for this reply.
    recordWebActivity(send, identity, {}, std::nullopt);
    // Without the window's reader the plain read's verdict stands.
    if (!isHTTPS(url) || !lookup.rendered) throw TessalWebError(TessalWebError::Kind::unsupportedContent);
    return lookup.rendered(url, identity, scope);
}

std::string TessalSendingModel::webContext(const Run& send, const std::string& prompt,
                                           const TessalResponseIdentity& identity) {
    const auto lookup =
        beginWebLookup(send, identity, TessalAppText::string("controlSearchingWeb", "Searching the web"),
                       text::graphemePrefix(prompt, kActivityDetailCharacters));
    const std::string query = normalizedQuery(prompt);

    const auto urls = requestedWebURLs(prompt);
    const bool fromPrompt = !urls.empty();
    std::vector<TessalWebSource> sources;
    if (!fromPrompt) {
        sources = lookup.access->search(prefix(query, kQueryBytes));
    } else {
        // Only the first three links count, and a repeated link uses up a place: a, a, b, c reads
        // a twice, then b. The host serves as title, or the whole link when it has none.
        for (std::size_t index = 0; index < std::min(urls.size(), kSourcesRead); ++index) {
            const auto components = URLComponents::parse(urls[index]);
            const std::string title =
                components && components->host && !components->host->empty() ? *components->host : urls[index];
            sources.push_back({title, urls[index], "User-supplied URL"});
        }
    }
    recordWebActivity(send, identity, {}, std::nullopt);

    std::string list;
    for (std::size_t index = 0; index < sources.size(); ++index)
        list += (index ? "\n\n" : "") + ("Title: " + sources[index].title + "\nURL: " + sources[index].url +
                                         "\nSearch excerpt: " + prefix(sources[index].excerpt, kExcerptBytes));
    std::string digest = prefix(list, kSourceListBytes);
    // A search may list more sources than are read; those past the third appear with their excerpt
    // only.
    for (std::size_t index = 0; index < std::min(sources.size(), kSourcesRead); ++index) {
        const auto& source = sources[index];
        recordWebActivity(send, identity, readingTitle(), source.url);
        try {
            // Only links the user gave may be rendered; a search result gets the plain read alone.
            const auto page = readWebPage(send, identity, lookup, source.url, fromPrompt, std::nullopt);
            recordWebActivity(send, identity, {}, std::nullopt);
            digest += "\n\nPage: " + page.source.url +
                      "\nRetrieved: " + Date::fromTimePoint(page.retrievedAt).iso8601() + "\n" +
                      prefix(page.text, kPageTextBytes);
        } catch (const CancellationError&) {
            // Without this handler, the one below would turn a cancellation into a "could not be
            // read" note for a search result and carry on.
            throw;
        } catch (...) {
            // A link the user named must be readable, so its failure ends the request; a search
            // result still has its excerpt in the list.
            if (fromPrompt) throw;
            digest += "\n\nPage could not be read: " + source.url + ". Only its search excerpt is available.";
        }
    }
    // The digest is cut before it is wrapped, so the closing tag is there however long the pages
    // are.
    return "<web-evidence retrieved-at=\"" + Date::now().iso8601() + "\">\n" + prefix(digest, kDigestBytes) +
           "\n</web-evidence>";
}

TessalWebsiteAnalysis TessalSendingModel::analyzeWebsite(const Run& send, const std::string& prompt,
                                                         const TessalResponseIdentity& identity) {
    const auto urls = requestedWebURLs(prompt);
    if (urls.empty())
        throw TessalWorkspaceBrowserReadError(TessalAppText::string(
            "browserWebsiteAnalysisURLRequired", "Include the public HTTPS URL of the website to analyze."));
    // Only the prompt's first link sets the site; further links are ignored.
    const TessalWebsiteScope scope(urls.front());
    const auto lookup =
        beginWebLookup(send, identity, TessalAppText::string("browserWebsiteDiscoveringPages", "Finding website pages"),
                       scope.rootURL());
    std::vector<std::string> sitemap;
    try {
        sitemap = lookup.access->sitemapPages(scope);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // A sitemap is optional: if it cannot be read, the crawl starts with an empty list.
        sitemap.clear();
    }
    recordWebActivity(send, identity, {}, std::nullopt);
    // The crawler calls back for each page it wants. Pages may be rendered here, and the scope
    // goes along to the rendered reader.
    const auto crawl = TessalWebsiteCrawler::crawl(scope, sitemap, [&](const std::string& url) {
        recordWebActivity(send, identity, readingTitle(), url);
        auto page = readWebPage(send, identity, lookup, url, true, scope);
        recordWebActivity(send, identity, {}, std::nullopt);
        return page;
    });
    // Checks once more after the crawl, so that a reply that has lost its place gets no analysis.
    recordWebActivity(send, identity, {}, std::nullopt);
    return TessalWebsiteAnalysis(crawl);
}

}  // namespace tessal
