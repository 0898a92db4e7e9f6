/*
 * Drives TessalWebClient against the HTTP server held by the fixture's peer. A test sets the
 * answer the server gives, calls a client whose configuration carries the peer's environment, and
 * then compares the result, the kind of the thrown error or the requests the server recorded.
 * Looking at those requests is what proves that bad input is stopped before anything is sent.
 */
#include <gtest/gtest.h>

#include <string>

#include "TessalCore/Web/TessalWebClient.h"
#include "TessalCore/Web/TessalWebError.h"
#include "WebTestPeer.h"

namespace tessal {
namespace {

using WebErrorKind = TessalWebError::Kind;

// The real target sits percent-encoded in the uddg parameter of a redirect link, and the client
// must report that decoded inner address.
const std::string resultsPage =
    "<html><body><div class=\"result\">"
    "<a class=\"result__a\" href=\"//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.example.com%2Fdocs&amp;rut=x\">Docs</a>"
    "<a class=\"result__snippet\" href=\"#\">The <b>docs</b> page</a></div></body></html>";

class TessalWebClientTest : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(peer_.server.isRunning()) << peer_.server.problem(); }

    TessalWebClient client() {
        TessalWebClient::Configuration configuration;
        configuration.environment = peer_.environment();
        return TessalWebClient(configuration);
    }

    // The handler runs after this call has returned, so it copies the body and type. Calling serve
    // again changes the answer for later requests.
    void serve(std::string body, std::string contentType) {
        peer_.server.respond(
            [=](const httplib::Request&, httplib::Response& response) { response.set_content(body, contentType); });
    }

    template <typename Work>
    std::optional<WebErrorKind> failure(Work work) {
        try {
            work();
            return std::nullopt;
        } catch (const TessalWebError& error) {
            return error.kind();
        }
    }

    test::WebTestPeer peer_;
};

TEST_F(TessalWebClientTest, SearchSendsTheNormalisedQueryAndReadsResults) {
    serve(resultsPage, "text/html");
    // Runs of blanks, the newline included, shrink to one space and the ends are trimmed before
    // encoding. The plus sign must go out as %2B, since a bare plus in a query is commonly read as
    // a space.
    auto results = client().search("  tessal   web\n search&more+x ");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (TessalWebSource{"Docs", "https://www.example.com/docs", "The docs page"}));
    auto requests = peer_.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, "html.duckduckgo.com");
    EXPECT_EQ(requests[0].target, "/html/?q=tessal%20web%20search%26more%2Bx");
}

TEST_F(TessalWebClientTest, InvalidQueriesAreRefusedWithoutARequest) {
    serve(resultsPage, "text/html");
    // The explicit length 3 keeps the NUL byte inside the string. The zero-width space literal is
    // split because the letter b is a hex digit and would otherwise extend the escape before it.
    for (const std::string& query : {std::string(" \n\t "), std::string("a\0b", 3),
                                     std::string("a\xE2\x80\x8B"
                                                 "b"),
                                     std::string(2001, 'q')}) {
        EXPECT_EQ(failure([&] { client().search(query); }), WebErrorKind::invalidQuery);
    }
    EXPECT_TRUE(peer_.server.requests().empty());
    // The raw query has 2002 bytes, but the blanks in the middle shrink to one, giving 1000 + 1 +
    // 999 = 2000. The limit therefore applies after normalising.
    EXPECT_NO_THROW(client().search(std::string(1000, 'q') + " \t " + std::string(999, 'q')));
}

TEST_F(TessalWebClientTest, SearchFailures) {
    // The body would parse as results, so the refusal rests on the content type alone.
    serve(resultsPage, "text/plain");
    EXPECT_EQ(failure([&] { client().search("x"); }), WebErrorKind::unsupportedContent);
    serve("<p>nothing here</p>", "text/html");
    EXPECT_EQ(failure([&] { client().search("x"); }), WebErrorKind::noResults);
}

TEST_F(TessalWebClientTest, ReadsAnHtmlPage) {
    serve(
        "<html><head><title>Page &amp; title</title></head><body><p>Hello</p>"
        "<a href=\"/next\">next</a><a href=\"https://other.example.org/\">away</a></body></html>",
        "text/html; charset=utf-8");
    auto page = client().read("https://www.example.com/start#fragment");
    EXPECT_EQ(page.source.title, "Page & title");
    EXPECT_EQ(page.source.url, "https://www.example.com/start");
    EXPECT_EQ(page.text, "Hello next away");
    EXPECT_EQ(page.source.excerpt, "Hello next away");
    EXPECT_EQ(page.links, (std::vector<std::string>{"https://www.example.com/next"}));
}

TEST_F(TessalWebClientTest, PlainTextKeepsItsSpacesAndTakesTheHostAsTitle) {
    serve("  indented\ntext  ", "text/plain");
    auto page = client().read("https://www.example.com/notes.txt");
    EXPECT_EQ(page.text, "  indented\ntext  ");
    EXPECT_EQ(page.source.title, "www.example.com");
    EXPECT_TRUE(page.links.empty());
}

TEST_F(TessalWebClientTest, PageLimitsAndDecoding) {
    // A lone E9 byte is not valid UTF-8 despite the declared charset. The page is still read, with
    // the byte taken as é, and lacking a title it is named after its host.
    serve("<p>caf\xE9</p>", "text/html; charset=utf-8");
    auto latin = client().read("https://www.example.com/");
    EXPECT_EQ(latin.text, "caf\xC3\xA9");
    EXPECT_EQ(latin.source.title, "www.example.com");

    // The cut at 20000 falls after 4000 five-byte words, so the text ends in a space that is not
    // trimmed again.
    std::string words;
    while (words.size() < 30000) words += "word ";
    serve("<p>" + words + "</p>", "text/html");
    auto long_ = client().read("https://www.example.com/long");
    EXPECT_EQ(long_.text.size(), 20000u);
    EXPECT_EQ(long_.source.excerpt, long_.text.substr(0, 1200));

    serve("<p> \n </p><script>only()</script>", "text/html");
    EXPECT_EQ(failure([&] { client().read("https://www.example.com/empty"); }), WebErrorKind::unsupportedContent);
    serve("{}", "application/json");
    EXPECT_EQ(failure([&] { client().read("https://www.example.com/data"); }), WebErrorKind::unsupportedContent);
}

TEST_F(TessalWebClientTest, UnsafeAddressesAreRefusedBeforeAnyRequest) {
    serve("<p>x</p>", "text/html");
    for (const char* url : {"http://www.example.com/", "https://user@www.example.com/", "https://www.example.com:8443/",
                            "https://private.example.com/"}) {
        EXPECT_EQ(failure([&] { client().read(url); }), WebErrorKind::unsafeURL) << url;
    }
    EXPECT_TRUE(peer_.server.requests().empty());
}

}  // namespace
}  // namespace tessal
