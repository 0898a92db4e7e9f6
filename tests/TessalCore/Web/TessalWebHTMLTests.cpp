/*
 * Feeds HTML strings straight to TessalWebHTML, without a client or server, and compares the
 * visible text, title, search results and links it extracts. Search results pair each accepted
 * link with the excerpt that follows it, while page links are resolved, reduced to the page's own
 * site and freed of duplicates. The last tests use very large or deeply nested input to show that
 * reading stops at a bound and keeps what came before.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebHTML.h"
#include "TessalCore/Web/TessalWebPageLinks.h"

namespace tessal {
namespace {

TEST(TessalWebHTMLTest, TextByTable) {
    // Removed elements, comments and line breaks leave a word boundary, and runs of blanks shrink
    // to one space. References are decoded once, so &amp;amp; yields &amp; and not a bare
    // ampersand. Malformed or out-of-range numeric references, and those for 1 and 7F, stay as
    // written, whereas the raw control bytes vanish. Reference 85 counts as a blank, but 80 and 9F
    // disappear. A charset named in a meta element does not change how the UTF-8 input is read.
    const std::pair<std::string, std::string> cases[] = {
        {"<p>one</p><p>two</p>", "one two"},
        {"before<script>var x = '<b>';</script>after", "before after"},
        {"a<STYLE>p{}</STYLE>b", "a b"},
        {"<html><head><title>T</title><meta x></head><body>Body</body></html>", "Body"},
        {"x<svg><text>drawn</text></svg>y<noscript>n</noscript>z<template>t</template>w", "x y z w"},
        {"a<!-- hidden -->b", "a b"},
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"&amp;amp;", "&amp;"},
        {"a&nbsp;&nbsp; b", "a b"},
        {"&#x1F600;&#128512;", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"x&#;y", "x&#;y"},
        {"a&#x110000;b", "a&#x110000;b"},
        {"&#99999999999;", "&#99999999999;"},
        {"a&#xD800;b&#1;c", "a&#xD800;b&#1;c"},
        {"a&#x7F;b", "a&#x7F;b"},
        {"x&#12 y", "x&#12 y"},
        {"<a title=\"&#;\">in</a>&#65;&#x42;", "in AB"},
        {"a&#x85;b", "a b"},
        {"a&#x80;b&#x9F;c", "abc"},
        {"tab&#9;and&#10;line", "tab and line"},
        {"a\x01"
         "b\x1F"
         "c\x7F"
         "d\xC2\x80"
         "e\xC2\x9F"
         "f",
         "abcdef"},
        {"  \n\t spaced \n out  ", "spaced out"},
        {"a<br>b", "a b"},
        {"<meta charset=\"iso-8859-1\">caf\xC3\xA9", "caf\xC3\xA9"},
        {"", ""},
    };
    for (const auto& [html, expected] : cases) EXPECT_EQ(TessalWebHTML::text(html), expected) << html;
}

// Where the parser, not a pattern, decides (unclosed raw-text elements, open comments).
TEST(TessalWebHTMLTest, UnclosedElementsFollowTheParser) {
    // The open script takes in the rest of the input, so nothing after it is visible text.
    EXPECT_EQ(TessalWebHTML::text("a<script>never closed"), "a");
    EXPECT_EQ(TessalWebHTML::text("a<svg><g>never closed"), "a");
    EXPECT_EQ(TessalWebHTML::text("a<!-- never closed"), "a");
    // A NUL byte is not dropped like other control bytes but becomes the replacement character
    // U+FFFD, encoded as EF BF BD.
    EXPECT_EQ(TessalWebHTML::text(std::string("a\0b", 3)),
              "a\xEF\xBF\xBD"
              "b");
}

// A title of blanks counts as no title, so callers need not test for an empty string. Longer
// titles are cut to 240 characters.
TEST(TessalWebHTMLTest, PageTitle) {
    EXPECT_EQ(TessalWebHTML::pageTitle("<title> A &amp; B </title>"), "A & B");
    EXPECT_EQ(TessalWebHTML::pageTitle("<p>no title</p>"), std::nullopt);
    EXPECT_EQ(TessalWebHTML::pageTitle("<title> \n </title>"), std::nullopt);
    EXPECT_EQ(TessalWebHTML::pageTitle("<title>" + std::string(300, 'x') + "</title>"), std::string(240, 'x'));
}

// The target must already be percent-encoded, since it becomes a query value. The title is
// inserted as it is and may hold markup. In the attribute &amp; decodes to a plain ampersand,
// which ends the uddg value before rut.
std::string resultLink(const std::string& target, const std::string& title) {
    return "<a class=\"result__a\" href=\"//duckduckgo.com/l/?uddg=" + target + "&amp;rut=abc\">" + title + "</a>";
}

std::string snippet(const std::string& text) { return "<a class=\"result__snippet\" href=\"#\">" + text + "</a>"; }

// Supplies the scheme for result links that begin with two slashes.
const std::string resultsBase = "https://html.duckduckgo.com/html/?q=x";

TEST(TessalWebHTMLTest, SearchResultsWithTargetsAndExcerpts) {
    std::string page = "<div>" + resultLink("https%3A%2F%2Fexample.com%2Fa%23frag", "First <b>result</b>") +
                       snippet("First excerpt") + "</div><div>" +
                       resultLink("https%3A%2F%2Fexample.com%2Fa", "Duplicate") + snippet("dup") + "</div>" + "<div>" +
                       resultLink("https%3A%2F%2Fexample.org%2F", "  ") + "</div>" + "<div>" +
                       resultLink("https%3A%2F%2Fexample.org%2F", "Later same target") + "</div>" + "<div>" +
                       resultLink("http%3A%2F%2Fplain.example.com%2F", "Plain") + "</div>" + "<div>" +
                       resultLink("https%3A%2F%2Fexample.net%3A8443%2F", "Port") + "</div>" +
                       "<div><a class='result__a' href='https://direct.example.net/page'>Direct</a></div>" +
                       snippet("belongs to direct");
    auto results = TessalWebHTML::searchSources(page, resultsBase);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], (TessalWebSource{"First result", "https://example.com/a", "First excerpt"}));
    EXPECT_EQ(results[1], (TessalWebSource{"Direct", "https://direct.example.net/page", "belongs to direct"}));
}

// An excerpt goes to the nearest result link before it. One is followed directly by Two, so its
// excerpt stays empty instead of borrowing the next one.
TEST(TessalWebHTMLTest, AnExcerptAfterTheNextLinkBelongsToTheNextResult) {
    std::string page = resultLink("https%3A%2F%2Fone.example.com%2F", "One") +
                       resultLink("https%3A%2F%2Ftwo.example.com%2F", "Two") + snippet("second");
    auto results = TessalWebHTML::searchSources(page, resultsBase);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].excerpt, "");
    EXPECT_EQ(results[1].excerpt, "second");
}

TEST(TessalWebHTMLTest, AtMostTenResults) {
    std::string page;
    for (int index = 0; index < 15; ++index) {
        page += resultLink("https%3A%2F%2Fexample.com%2F" + std::to_string(index), "R" + std::to_string(index));
    }
    auto results = TessalWebHTML::searchSources(page, resultsBase);
    ASSERT_EQ(results.size(), 10u);
    EXPECT_EQ(results[9].title, "R9");
}

TEST(TessalWebHTMLTest, ClassMustBeTheWholeWord) {
    // The name result__abc begins with result__a, so a search for a substring would wrongly take
    // the first link.
    std::string page =
        "<a class=\"result__abc\" href=\"https://example.com/\">No</a>"
        "<a class=\"x result__a y\" href=\"https://example.com/yes\">Yes</a>";
    auto results = TessalWebHTML::searchSources(page, resultsBase);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].title, "Yes");
}

const std::string pageURL = "https://example.com/docs/page";

TEST(TessalWebHTMLTest, SameSiteLinks) {
    // Links keep page order and are compared in canonical form, so the second page-with-fragment
    // link is a duplicate despite its capitals, port and other fragment, while q?a=1 and q?a=2
    // both stay. The page's own address, download links, empty targets and overlong addresses are
    // left out, as are anchors in comments, raw text, templates and svg. An area element counts as
    // a link. The reference &#47; is decoded to a slash and the blanks trimmed before resolving.
    std::string html =
        "<head><link href=\"/style.css\"><a href=\"/in-head\">h</a></head>"
        "<A HREF=/upper>u</A><a href='single'>s</a>"
        "<a href=\"/page-with-fragment#a\">1</a><a href=\"https://EXAMPLE.com:443/page-with-fragment#b\">2</a>"
        "<a href=\"/q?a=1\">q1</a><a href=\"/q?a=2\">q2</a>"
        "<a href=\"https://example.com/docs/page#self\">self</a>"
        "<a href=\"https://sub.example.com/\">sub</a><a href=\"http://example.com/plain\">plain</a>"
        "<a href=\"mailto:a@example.com\">m</a><a href=\"javascript:void(0)\">js</a>"
        "<a download href=\"/file.zip\">d</a><a href=\"\">empty</a><a href>bare</a>"
        "<a href=\"/" +
        std::string(2100, 'x') +
        "\">long</a>"
        "<a href=\" &#47;decoded \">dec</a>"
        "<!-- <a href=\"/comment\">c</a> -->"
        "<script>document.write('<a href=\"/script\">')</script><textarea><a href=\"/textarea\"></a></textarea>"
        "<iframe><a href=\"/iframe\"></a></iframe><noscript><a href=\"/noscript\"></a></noscript>"
        "<template><a href=\"/template\"></a></template><svg><a href=\"/svg\"></a></svg>"
        "<map><area href=\"/area\"></map><img src=\"/img.png\"><form action=\"/form\"></form>";
    auto links = TessalWebHTML::pageLinks(html, pageURL);
    EXPECT_EQ(links, (std::vector<std::string>{
                         "https://example.com/in-head", "https://example.com/upper", "https://example.com/docs/single",
                         "https://example.com/page-with-fragment", "https://example.com/q?a=1",
                         "https://example.com/q?a=2", "https://example.com/decoded", "https://example.com/area"}));
}

TEST(TessalWebHTMLTest, BaseElement) {
    // A base element without href is passed over, and the next one sets the directory. A base on
    // another host changes where x resolves but not which site counts as the page's own, so no
    // link remains.
    EXPECT_EQ(TessalWebHTML::pageLinks("<base target=_blank><base href=\"/other/\"><a href=\"x\">x</a>", pageURL),
              (std::vector<std::string>{"https://example.com/other/x"}));
    EXPECT_TRUE(
        TessalWebHTML::pageLinks("<base href=\"https://elsewhere.example.org/\"><a href=\"x\">x</a>", pageURL).empty());
}

TEST(TessalWebHTMLTest, LinkLimits) {
    std::string html;
    for (int index = 0; index < 200; ++index) html += "<a href=\"/p" + std::to_string(index) + "\">p</a>";
    auto links = TessalWebHTML::pageLinks(html, pageURL);
    ASSERT_EQ(links.size(), 128u);
    EXPECT_EQ(links.back(), "https://example.com/p127");
    // This page address has 2120 characters. When the page itself is over the length limit, no
    // links are given, even for short targets.
    std::string longPage = "https://example.com/" + std::string(2100, 'a');
    EXPECT_TRUE(TessalWebHTML::pageLinks("<a href=\"/x\">x</a>", longPage).empty());
    EXPECT_TRUE(TessalWebPageLinks::sameSite({"https://example.com/x"}, longPage).empty());
    EXPECT_EQ(TessalWebPageLinks::sameSite(
                  {"https://example.com/x", "https://example.com/x#y", pageURL, "https://other.example.org/"}, pageURL),
              (std::vector<std::string>{"https://example.com/x"}));
}

// Pages built to make pattern-based extraction quadratic are parsed once in linear time.
TEST(TessalWebHTMLTest, HostilePagesStayBounded) {
    std::string svgs;
    while (svgs.size() < 1'000'000) svgs += "<svg>";
    EXPECT_EQ(TessalWebHTML::text("start" + svgs), "start");
    // Text and links beyond the depth bound are left out, while the text before it stays.
    std::string nested = "top";
    for (int depth = 0; depth < 100'000; ++depth) nested += "<div>";
    nested += "deep";
    EXPECT_EQ(TessalWebHTML::text(nested), "top");
    EXPECT_TRUE(TessalWebHTML::pageLinks(nested + "<a href=\"/deep\">x</a>", pageURL).empty());
    // None of the 70,000 end tags has a matching start. Searching all 100,000 open elements for
    // each would take seven billion steps.
    std::string strayEnds;
    for (int depth = 0; depth < 100'000; ++depth) strayEnds += "<div>";
    for (int count = 0; count < 70'000; ++count) strayEnds += "</span>";
    EXPECT_EQ(TessalWebHTML::text("a" + strayEnds), "a");
    EXPECT_EQ(TessalWebHTML::text("a<!--" + std::string(1'000'000, 'x')), "a");
}

// 500 nested elements are still read through and 600 are not, so the bound lies between these.
// Reaching it is no error: the text already gathered is returned. A change to the bound must stay
// within this range or the test must move with it.
TEST(TessalWebHTMLTest, ElementsDeeperThanTheBoundEndTheReading) {
    std::string shallow;
    for (int depth = 0; depth < 500; ++depth) shallow += "<span>";
    EXPECT_EQ(TessalWebHTML::text(shallow + "inside"), "inside");
    std::string deep;
    for (int depth = 0; depth < 600; ++depth) deep += "<span>";
    EXPECT_EQ(TessalWebHTML::text("before" + deep + "inside"), "before");
}

}  // namespace
}  // namespace tessal
