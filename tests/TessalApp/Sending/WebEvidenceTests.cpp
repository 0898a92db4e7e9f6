/*
 * Sends prompts through a whole application model and checks what a web lookup puts into the chat
 * request and into the reply. A scripted engine answers as Ollama and keeps the body of each chat
 * request, while a scripted web supplies search results and pages. A test fills the web, calls
 * send(), which runs the executor until the reply has ended, and compares the message with the
 * text that evidence() takes from the first request kept.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Web/TessalWebAccessing.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The web as the tests script it: pages by address (a missing one is unreadable), one
// search answer, and the addresses the rendered reader was asked for.
class ScriptedWeb : public TessalWebAccessing {
public:
    // Searching and reading are const in the interface but must log their calls, hence the mutable
    // lists and mutex. The query does not affect the results.
    std::vector<TessalWebSource> search(std::string_view query) const override {
        std::lock_guard lock(mutex_);
        searches.push_back(std::string(query));
        return results;
    }
    TessalWebPage read(std::string_view url) const override {
        std::lock_guard lock(mutex_);
        // Logged before the lookup, so a page that fails still appears in reads, as r2.test does
        // in the search test.
        reads.push_back(std::string(url));
        if (auto found = pages.find(std::string(url)); found != pages.end()) return found->second;
        // An unlisted address fails in one of two ways: with unsupportedContent if it contains
        // /script-only, otherwise with unavailable.
        if (url.find("/script-only") != std::string_view::npos)
            throw TessalWebError(TessalWebError::Kind::unsupportedContent);
        throw TessalWebError(TessalWebError::Kind::unavailable);
    }
    std::vector<std::string> sitemapPages(const TessalWebsiteScope&) const override { return sitemap; }

    std::map<std::string, TessalWebPage> pages;
    std::vector<TessalWebSource> results;
    // No test here fills this, so the further pages of a website analysis come from the links of
    // its home page.
    std::vector<std::string> sitemap;
    mutable std::vector<std::string> searches;
    mutable std::vector<std::string> reads;

private:
    mutable std::mutex mutex_;
};

// The text serves twice, as the source's excerpt and as the page's body.
TessalWebPage page(const std::string& url, const std::string& text, std::vector<std::string> links = {}) {
    return {{"Title of " + url, url, text}, text, std::chrono::system_clock::now(), std::move(links)};
}

std::string reply(const std::string& content) {
    return Json{{"model", "qwen3"}, {"message", {{"role", "assistant"}, {"content", content}}}, {"done", true}}.dump();
}

class WebEvidence : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // Redirected before the model exists, so that storage it opens while being built lands in
        // the temporary folder.
        StoragePaths::overrideStorageRoot(folder / "storage");
        engine.answer("GET", "/api/tags", 200,
                      R"({"models":[{"name":"qwen3","size":5,"capabilities":["completion"]}]})");
        engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion"]})");
        engine.respond("POST", "/api/chat", [this](const std::string& body) {
            // The engine may answer on another thread than the test's, so the bodies are guarded
            // here and in evidence().
            std::lock_guard lock(mutex);
            bodies.push_back(body);
            return std::pair<int, std::string>{200, reply("The answer.")};
        });
        engine.start();
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        model->setWebAccess(web);
    }
    void TearDown() override {
        // The order matters: work is stopped and the executor drained while the model still
        // exists, since queued work may refer to it. The engine stops before the members go,
        // because its chat handler uses mutex and bodies, which are declared after the engine and
        // so destroyed before it.
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        engine.stop();
        StoragePaths::overrideStorageRoot({});
    }

    // Returns a reference, not a copy, so read the message before sending again.
    const ChatMessage& send(const std::string& prompt) {
        model->composer()->setMode(ComposerMode::chat);
        model->composer()->setDraft(prompt);
        EXPECT_TRUE(model->conversations()->canSend());
        model->sending()->send();
        executor->runUntil([this] { return !model->isGenerating(); });
        executor->runUntilIdle();
        return model->chatList()->chats().front().messages.back();
    }
    // The first chat request's last message: where the evidence goes.
    std::string evidence() {
        std::lock_guard lock(mutex);
        if (bodies.empty()) return {};
        const auto messages = json::parse(bodies.front())["messages"];
        return messages.back()["content"].get<std::string>();
    }
    std::vector<std::string> titles(const ChatMessage& message) const {
        std::vector<std::string> result;
        for (const auto& entry : message.activity->entries()) result.push_back(entry.title());
        return result;
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::shared_ptr<ScriptedWeb> web = std::make_shared<ScriptedWeb>();
    OllamaScriptedEngine engine;
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(WebEvidence, AUsersLinkIsReadAndGivenToTheModelAsEvidence) {
    web->pages["https://site.test/article"] = page("https://site.test/article", "The article's words.");
    const auto& answer = send("Summarise https://site.test/article.");
    EXPECT_EQ(answer.content, "The answer.");
    const std::string block = evidence();
    EXPECT_TRUE(block.starts_with("<web-evidence retrieved-at=\"")) << block;
    // The link is listed under its host with a fixed excerpt, not under the page's own title,
    // which would begin with "Title of".
    EXPECT_NE(block.find("Title: site.test\nURL: https://site.test/article\nSearch excerpt: User-supplied URL"),
              std::string::npos);
    EXPECT_NE(block.find("\n\nPage: https://site.test/article\nRetrieved: "), std::string::npos);
    EXPECT_NE(block.find("The article's words."), std::string::npos);
    EXPECT_TRUE(block.ends_with("\n</web-evidence>"));
    const auto entries = titles(answer);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Searching the web"), entries.end());
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Reading a source"), entries.end());
    EXPECT_TRUE(web->searches.empty()) << "a prompt with links is not searched";
}

TEST_F(WebEvidence, ASearchReadsThreeResultsAndKeepsTheOthersAsExcerpts) {
    // Five results but only four pages: r2.test is left out so that one of the first three reads
    // fails. The excerpts and pages are longer than the limits checked below.
    for (int i = 1; i <= 5; ++i) {
        const std::string url = "https://r" + std::to_string(i) + ".test/";
        web->results.push_back({"Result " + std::to_string(i), url, std::string(500, 'e')});
        if (i != 2) web->pages[url] = page(url, std::string(5000, 'x'));
    }
    send("search the web for   tessal\nreleases");
    // The whole prompt is the query, with each run of white space, here three blanks and a line
    // break, reduced to one space.
    ASSERT_EQ(web->searches, std::vector<std::string>{"search the web for tessal releases"});
    // The failed r2.test uses up one of the three reads; r4.test is not read in its place.
    EXPECT_EQ(web->reads, (std::vector<std::string>{"https://r1.test/", "https://r2.test/", "https://r3.test/"}));
    const std::string block = evidence();
    EXPECT_NE(block.find("URL: https://r5.test/"), std::string::npos) << "every source is listed";
    EXPECT_NE(block.find("Search excerpt: " + std::string(350, 'e') + "\n"), std::string::npos);
    EXPECT_NE(block.find("Page could not be read: https://r2.test/. Only its search excerpt is available."),
              std::string::npos);
    // The two checks fix the cut at exactly 3,500: a run that long is found, one character more is
    // not.
    EXPECT_NE(block.find(std::string(3500, 'x')), std::string::npos);
    EXPECT_EQ(block.find(std::string(3501, 'x')), std::string::npos);
    EXPECT_LE(block.size(), 16'000u + 60u);
}

TEST_F(WebEvidence, AnUnreadableUsersPageFailsTheReplyUnlessTheWindowCanRenderIt) {
    const auto& failed = send("Summarise https://site.test/script-only");
    EXPECT_EQ(failed.content, "The web lookup could not be completed. This website did not return readable web text.");

    std::vector<std::string> rendered;
    model->sending()->setReadRenderedWebPage(
        [&rendered](const std::string& url, const TessalResponseIdentity&, const std::optional<TessalWebsiteScope>&) {
            rendered.push_back(url);
            return page(url, "Text that only a script writes.");
        });
    // The scripted web still has no such page, so the text can come only from the callback.
    // Finding it in the first request kept also shows that the failed send made no chat request.
    send("Summarise https://site.test/script-only");
    EXPECT_EQ(rendered, std::vector<std::string>{"https://site.test/script-only"});
    EXPECT_NE(evidence().find("Text that only a script writes."), std::string::npos);
}

TEST_F(WebEvidence, AWebsiteAnalysisAppendsItsPageReport) {
    // The prompt gives the address without its final slash, yet this page, stored with one, is
    // read and reported. Of its links, about has a page, while gone has none and ends up among the
    // unreadable ones.
    web->pages["https://site.test/"] =
        page("https://site.test/", "Home page.", {"https://site.test/about", "https://site.test/gone"});
    web->pages["https://site.test/about"] = page("https://site.test/about", "About us.");
    const auto& answer = send("Analyze the whole website https://site.test");
    EXPECT_TRUE(answer.content.starts_with("The answer.\n\n## Pages analyzed\n\n- <https://site.test/>"))
        << answer.content;
    EXPECT_NE(answer.content.find("## Pages that could not be read\n\n- <https://site.test/gone>"), std::string::npos)
        << answer.content;
    EXPECT_TRUE(evidence().starts_with("<web-evidence site-wide=\"true\">\n"));

    // Now even the home page fails, and the message begins with the report: no words of the model
    // stand before it.
    web->pages.clear();
    const auto& empty = send("Analyze the whole website https://site.test");
    EXPECT_TRUE(empty.content.starts_with("## Pages analyzed\n\nNo readable pages were available.")) << empty.content;
}

}  // namespace
}  // namespace tessal::test
