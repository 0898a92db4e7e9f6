/*
 * Tests sitemap handling in three layers: parsing a document, unpacking gzip data, and discovering
 * pages through a real client. The parser and compression tests work on strings alone. The
 * discovery tests put files on a local server, call discover(), and compare both the pages found
 * and the paths requested. The request order matters there, because limits on documents and pages
 * decide which files are still asked for. The small builders at the top produce the XML and gzip
 * input for all three layers.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>

#include "TessalCore/Web/TessalWebClient.h"
#include "TessalCore/Web/TessalWebsiteSitemapCompression.h"
#include "TessalCore/Web/TessalWebsiteSitemapParser.h"
#include "WebTestPeer.h"

namespace tessal {
namespace {

const std::string siteRoot = "https://www.example.com/";
const std::string sitemapNamespace = "http://www.sitemaps.org/schemas/sitemap/0.9";

std::string gzipBytes(const std::string& data) {
    z_stream stream{};
    // 31 selects gzip framing with the largest window, so the output starts with the gzip
    // signature that the decoder has to recognise.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string urlset(const std::vector<std::string>& locations) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><urlset xmlns=\"" + sitemapNamespace + "\">";
    // Locations go in without XML escaping, so callers must pass text that is valid inside an
    // element. The date beside each location must not turn up among the results.
    for (const auto& location : locations) xml += "<url><loc>" + location + "</loc><lastmod>2024-01-01</lastmod></url>";
    return xml + "</urlset>";
}

std::string sitemapIndex(const std::vector<std::string>& locations) {
    std::string xml = "<sitemapindex xmlns=\"" + sitemapNamespace + "\">";
    for (const auto& location : locations) xml += "<sitemap><loc>" + location + "</loc></sitemap>";
    return xml + "</sitemapindex>";
}

std::optional<TessalWebsiteSitemapDocument> parsed(const std::string& xml) {
    // The document lies under "maps/", which makes relative locations resolve differently from
    // root-relative ones.
    return TessalWebsiteSitemapParser::parse(xml, TessalWebsiteScope(siteRoot), siteRoot + "maps/sitemap.xml");
}

TEST(TessalWebsiteSitemapParserTest, LocationsInScopeAndOrder) {
    auto document =
        parsed(urlset({siteRoot + "a", "relative", "/root-relative", siteRoot + "a#again",
                       "https://other.example.org/x", "http://www.example.com/plain", " " + siteRoot + "b "}));
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isIndex);
    // "relative" resolves beside the document and "/root-relative" at the root. "a#again" loses
    // its fragment and becomes a repeat of "a", the foreign host and the plain http address fall
    // outside the scope, and the blanks around "b" are trimmed.
    EXPECT_EQ(document->locations, (std::vector<std::string>{siteRoot + "a", siteRoot + "maps/relative",
                                                             siteRoot + "root-relative", siteRoot + "b"}));
    auto index = parsed(sitemapIndex({siteRoot + "s1.xml"}));
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->isIndex);
}

TEST(TessalWebsiteSitemapParserTest, LocationTextBoundsAndShapes) {
    // The root address has 24 characters, so 2024 more reach the limit of 2048 exactly. The same
    // path with an "x" added is one too long.
    std::string path2048 = siteRoot + std::string(2048 - siteRoot.size(), 'p');
    std::string xml = "<urlset xmlns=\"" + sitemapNamespace +
                      "\">"
                      "<url><loc>" +
                      siteRoot +
                      "before</loc></url>"
                      "<url><loc>" +
                      path2048 +
                      "x</loc></url>"
                      "<url><loc>" +
                      siteRoot +
                      "sp<![CDATA[lit]]>-text</loc></url>"
                      "<url><loc>" +
                      siteRoot +
                      "<b>bold</b></loc></url>"
                      "<url><loc>" +
                      path2048 +
                      "</loc></url>"
                      "<url xmlns=\"urn:other\"><loc>" +
                      siteRoot +
                      "foreign</loc></url>"
                      "<url><other:loc xmlns:other=\"urn:other\">" +
                      siteRoot +
                      "foreign-loc</other:loc></url>"
                      "</urlset>";
    auto document = parsed(xml);
    ASSERT_TRUE(document);
    // Text and CDATA pieces are joined, so "sp", "lit" and "-text" give "split-text". A location
    // holding a child element is dropped, as are a url or loc element in another namespace. A
    // dropped entry does not disturb those after it, since the 2048-character path is still found.
    EXPECT_EQ(document->locations, (std::vector<std::string>{siteRoot + "before", siteRoot + "split-text", path2048}));
}

TEST(TessalWebsiteSitemapParserTest, RefusedDocuments) {
    // A document type declaration is refused in upper and lower case, and the root element's name
    // is case-sensitive. One NUL byte after a complete document, a byte that is not UTF-8 or an
    // unclosed element refuses the whole document instead of giving a partial list.
    const std::string refused[] = {
        "<!DOCTYPE urlset><urlset/>",
        "<!doctype urlset>" + urlset({siteRoot}),
        "<URLSET xmlns=\"" + sitemapNamespace + "\"></URLSET>",
        "<rss><channel/></rss>",
        urlset({siteRoot}) + std::string("\0", 1),
        "<urlset><url><loc>\xFF</loc></url></urlset>",
        "<urlset><url>",
    };
    for (const auto& xml : refused) EXPECT_FALSE(parsed(xml)) << xml;
    // An empty urlset without a namespace is still a valid document, which differs from a refused
    // one.
    EXPECT_TRUE(parsed("<urlset/>"));
}

TEST(TessalWebsiteSitemapParserTest, DepthSixtyFourIsAcceptedSixtyFiveIsNot) {
    auto nested = [](int depth) {
        std::string open = "<urlset><url>";
        std::string close = "</url></urlset>";
        // The urlset and url elements are levels 1 and 2, so counting starts at 3: a depth of 64
        // adds 62 nested elements.
        for (int level = 3; level <= depth; ++level) {
            open += "<e>";
            close = "</e>" + close;
        }
        return open + close;
    };
    EXPECT_TRUE(parsed(nested(64)));
    EXPECT_FALSE(parsed(nested(65)));
}

TEST(TessalWebsiteSitemapCompressionTest, InflatesOnlyWhatTheBytesSay) {
    using TessalWebsiteSitemapCompression::decodeIfNeeded;
    std::string xml = urlset({siteRoot});
    EXPECT_EQ(decodeIfNeeded(xml, 1 << 20), xml);
    EXPECT_EQ(decodeIfNeeded(gzipBytes(xml), 1 << 20), xml);
    // The limit applies to the unpacked size. 1,048,577 bytes of one letter pack into very little,
    // yet they are refused, while one byte less is accepted.
    std::string large(1'048'577, 'a');
    EXPECT_FALSE(decodeIfNeeded(gzipBytes(large), 1'048'576));
    EXPECT_EQ(decodeIfNeeded(gzipBytes(large.substr(1)), 1'048'576)->size(), 1'048'576u);
    // Two gzip streams back to back are refused, although each alone would unpack.
    EXPECT_FALSE(decodeIfNeeded(gzipBytes(xml) + gzipBytes(xml), 1 << 20));
    std::string truncated = gzipBytes(xml);
    // Cuts off the length field that closes a gzip stream. The compressed data is still complete,
    // so this shows that the trailer is required as well.
    truncated.resize(truncated.size() - 4);
    EXPECT_FALSE(decodeIfNeeded(truncated, 1 << 20));
    // Data that is not packed has to respect the limit too: 11 bytes do not fit in 10.
    EXPECT_FALSE(decodeIfNeeded(std::string(11, 'a'), 10));
}

class TessalWebsiteSitemapDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer_.server.isRunning()) << peer_.server.problem();
        // The map is consulted at request time, so files added after SetUp() are served. A path
        // without an entry gives 404, which is how tests leave robots.txt or sitemap.xml absent.
        peer_.server.respond([this](const httplib::Request& request, httplib::Response& response) {
            auto found = files_.find(request.path);
            if (found == files_.end()) {
                response.status = 404;
                return;
            }
            if (found->second.first == "redirect") {
                response.status = 301;
                response.set_header("Location", found->second.second);
                return;
            }
            response.set_content(found->second.second, found->second.first);
        });
    }

    // The type "redirect" is special: the body is then used as the Location of a 301. Files belong
    // in place before discover(), because the server reads the map without a lock.
    void file(const std::string& path, const std::string& type, const std::string& body) {
        files_[path] = {type, body};
    }

    std::vector<std::string> discover() {
        TessalWebClient::Configuration configuration;
        configuration.environment = peer_.environment();
        return TessalWebClient(configuration).sitemapPages(TessalWebsiteScope(siteRoot + "start"));
    }

    // Lists requests in the order of arrival, including those answered with 404.
    std::vector<std::string> paths() const {
        std::vector<std::string> paths;
        for (const auto& request : peer_.server.requests()) paths.push_back(request.path);
        return paths;
    }

    test::WebTestPeer peer_;
    std::map<std::string, std::pair<std::string, std::string>> files_;
};

TEST_F(TessalWebsiteSitemapDiscoveryTest, RobotsLines) {
    // The field name may be in capitals, indented and followed by blanks before its colon.
    // Foreign, commented and colonless lines give nothing, a trailing comment is cut off, and the
    // repeated "one.xml" is not read twice.
    file("/robots.txt", "text/plain",
         "User-agent: *\r\n  SITEMAP   : " + siteRoot +
             "one.xml\n"
             "Sitemap: https://other.example.org/foreign.xml\n"
             "# Sitemap: " +
             siteRoot +
             "commented.xml\n"
             "Sitemap " +
             siteRoot +
             "nocolon.xml\n"
             "Sitemap: /two.xml # relative, with a comment\v"
             "sitemap: " +
             siteRoot +
             "one.xml\n"
             "Sitemap: " +
             siteRoot +
             "three.xml\n"
             "Sitemap: " +
             siteRoot +
             "four.xml\n"
             "Sitemap: " +
             siteRoot + "five.xml\n");
    discover();
    // "five.xml" is the fifth usable entry and is left out, yet the conventional "/sitemap.xml" is
    // still tried. None of these sitemaps exist, so missing documents use up places too.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/robots.txt", "/one.xml", "/two.xml", "/three.xml", "/four.xml",
                                                 "/sitemap.xml"}));
}

TEST_F(TessalWebsiteSitemapDiscoveryTest, DeclaredConventionalSitemapIsReadOnce) {
    file("/robots.txt", "text/plain", "Sitemap: " + siteRoot + "sitemap.xml\n");
    file("/sitemap.xml", "application/xml", urlset({siteRoot + "a"}));
    EXPECT_EQ(discover(), (std::vector<std::string>{siteRoot + "a"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"/robots.txt", "/sitemap.xml"}));
}

TEST_F(TessalWebsiteSitemapDiscoveryTest, RedirectedRobotsIsAbsent) {
    file("/robots.txt", "redirect", siteRoot + "elsewhere/robots.txt");
    file("/sitemap.xml", "text/xml", urlset({siteRoot + "a"}));
    EXPECT_EQ(discover(), (std::vector<std::string>{siteRoot + "a"}));
    // The redirect target is not requested, and discovery goes on with the conventional sitemap.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/robots.txt", "/sitemap.xml"}));
}

TEST_F(TessalWebsiteSitemapDiscoveryTest, GzipByItsBytesNotItsName) {
    file("/robots.txt", "text/plain", "Sitemap: /packed\nSitemap: /plain.xml.gz\n");
    file("/packed", "application/octet-stream", gzipBytes(urlset({siteRoot + "packed-page"})));
    file("/plain.xml.gz", "application/gzip", urlset({siteRoot + "plain-page"}));
    // Unpacks to 1,048,577 blanks and must add no pages, without spoiling those from the other two
    // files. "/packed" is unpacked despite its plain name and type, while the ".gz" file holds
    // bare XML and is used as it is.
    file("/sitemap.xml", "application/xml", gzipBytes(std::string(1'048'577, ' ')));
    EXPECT_EQ(discover(), (std::vector<std::string>{siteRoot + "packed-page", siteRoot + "plain-page"}));
}

TEST_F(TessalWebsiteSitemapDiscoveryTest, AnIndexOfTenChildrenReadsFiveDocuments) {
    std::vector<std::string> children;
    for (int index = 0; index < 10; ++index) {
        children.push_back(siteRoot + "child" + std::to_string(index) + ".xml");
        file("/child" + std::to_string(index) + ".xml", "application/xml",
             urlset({siteRoot + "page" + std::to_string(index)}));
    }
    file("/sitemap.xml", "application/xml", sitemapIndex(children));
    EXPECT_EQ(discover(), (std::vector<std::string>{siteRoot + "page0", siteRoot + "page1", siteRoot + "page2",
                                                    siteRoot + "page3"}));
    // The index itself is the first of five documents, which leaves room for four of its ten
    // children. The request for robots.txt is not counted.
    EXPECT_EQ(paths(), (std::vector<std::string>{"/robots.txt", "/sitemap.xml", "/child0.xml", "/child1.xml",
                                                 "/child2.xml", "/child3.xml"}));
}

TEST_F(TessalWebsiteSitemapDiscoveryTest, TwoHundredPagesEndDiscoveryAtOnce) {
    std::vector<std::string> locations;
    for (int index = 0; index < 250; ++index) locations.push_back(siteRoot + "p" + std::to_string(index));
    file("/robots.txt", "text/plain", "Sitemap: /big.xml\n");
    file("/big.xml", "application/xml", urlset(locations));
    file("/sitemap.xml", "application/xml", urlset({siteRoot + "never"}));
    auto pages = discover();
    // The list is cut at 200 of its 250 entries, p0 to p199. With the page limit reached,
    // "/sitemap.xml" is not even requested.
    ASSERT_EQ(pages.size(), 200u);
    EXPECT_EQ(pages.back(), siteRoot + "p199");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/robots.txt", "/big.xml"}));
}

TEST_F(TessalWebsiteSitemapDiscoveryTest, BrokenDocumentsAreSkipped) {
    file("/robots.txt", "text/plain", "Sitemap: /doctype.xml\nSitemap: /html.xml\nSitemap: /good.xml\n");
    file("/doctype.xml", "application/xml", "<!DocType x>" + urlset({siteRoot + "bad"}));
    // The content is a valid urlset, so only the text/html type can be the reason for skipping it.
    // The good file comes last to show that earlier refusals do not end discovery.
    file("/html.xml", "text/html", urlset({siteRoot + "html"}));
    file("/good.xml", "application/xml", urlset({siteRoot + "good"}));
    EXPECT_EQ(discover(), (std::vector<std::string>{siteRoot + "good"}));
}

}  // namespace
}  // namespace tessal
