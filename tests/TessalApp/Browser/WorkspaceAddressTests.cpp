/*
 * Pins down how the browser's address field treats text in both directions, and which addresses a
 * page may go to. Address::resolve turns typed text into a website URL, a search URL or an invalid
 * result, and the host tests below it cover the distinctions that its table relies on.
 * Address::displayText goes the other way and decodes a URL for reading, leaving encoded whatever
 * could mislead. TessalWorkspaceBrowserPolicy is checked last; its answer depends on the frame as
 * well as on the URL. The tests are tables of input and expected result and share no state.
 */
#include <gtest/gtest.h>

#include "TessalApp/Browser/TessalWorkspaceAddress.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserPolicy.h"

namespace tessal::test {
namespace {

namespace Address = TessalWorkspaceAddress;

// The query must already be percent-encoded, since it is appended as it stands. The display test
// also passes decoded text to build the form a reader sees.
std::string search(const std::string& query) { return "https://duckduckgo.com/?q=" + query; }

TEST(WorkspaceAddress, ResolvesTypedTextAsTheTableSays) {
    struct Case {
        std::string input;
        std::optional<std::string> url;  // none: invalid
    };
    // A host label may have at most 63 characters, so this one is a character too long to be an
    // address and its text is searched instead.
    const std::string label64(64, 'a');
    const std::vector<Case> cases = {
        {"", std::nullopt},
        {"  \n ", std::nullopt},
        {"site.test", "https://site.test"},
        {"  Site.test/docs?x=1#top \n", "https://Site.test/docs?x=1#top"},
        {"localhost", "http://localhost"},
        {"localhost:3000/app", "http://localhost:3000/app"},
        {"app.localhost:8080", "http://app.localhost:8080"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"[::1]:5173", "http://[::1]:5173"},
        {"192.168.1.20", "https://192.168.1.20"},
        {"10.0.0.5:8443", "https://10.0.0.5:8443"},
        {"127.1", "https://127.1"},
        {"999.1.1.1", "https://999.1.1.1"},
        {"hello", search("hello")},
        {"weather tomorrow", search("weather%20tomorrow")},
        {"site.test/a b", search("site.test%2Fa%20b")},
        {"-bad.test", search("-bad.test")},
        {"a..b", search("a..b")},
        {"docs", search("docs")},
        {label64 + ".test", search(label64 + ".test")},
        {"HTTPS://Site.Test/Path", "HTTPS://Site.Test/Path"},
        {"ftp://site.test", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"https://user:pw@site.test", std::nullopt},
        {"user:pw@site.test", std::nullopt},
        {"user@site.test", std::nullopt},
        {"user@docs", search("user%40docs")},
        {"site.test:0", std::nullopt},
        {"site.test:99999", std::nullopt},
        {"[2001:db8::1]", search("%5B2001%3Adb8%3A%3A1%5D")},
        {"mailto:someone", std::nullopt},
        {"about:blank", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"data:text/html,hi", std::nullopt},
        {"note: buy milk", std::nullopt},
        {"a+b notes", search("a%2Bb%20notes")},
        {"a\tb", std::nullopt},
        {"two\nlines", std::nullopt},
        {"zero\u200Bwidth", std::nullopt},
        // A homograph host: a full address does not parse; typed bare it is searched.
        {"https://\xD0\xB0pple.com", std::nullopt},
        {"\xD0\xB0pple.com", search("%D0%B0pple.com")},
    };
    for (const auto& c : cases) {
        const auto resolution = Address::resolve(c.input);
        if (!c.url) {
            EXPECT_TRUE(resolution.isInvalid()) << c.input;
        } else {
            // ASSERT ends the test here on an invalid result, because the next line dereferences
            // the website, which such a result need not have.
            ASSERT_FALSE(resolution.isInvalid()) << c.input;
            EXPECT_EQ(resolution.website->url, *c.url) << c.input;
        }
    }
}

TEST(WorkspaceAddress, ShowsAnAddressWithItsWordsDecodedAndNothingThatCouldHideOrFakeAPart) {
    // Gives encoded spaces, three characters each, so 40 of them make a stretch of 120.
    const auto spaces = [](int count) {
        std::string run;
        for (int index = 0; index < count; ++index) run += "%20";
        return run;
    };
    struct Case {
        std::string url;
        std::string shown;
    };
    // A row with the same text twice means that nothing may be decoded. Encoded delimiters such as
    // %2F, %26 and %25 stay, since decoding them would make data look like structure. A space is
    // decoded only when it stands alone between other characters: "a%20b%20%20c" becomes "a
    // b%20%20c", and a trailing one stays encoded.
    const std::vector<Case> cases = {
        {search("liman%20pilotlar%C4%B1"), search("liman pilotları")},
        {"https://uk.example.test/%D0%BF%D0%BE%D1%88%D1%83%D0%BA?q=%D1%87%D0%B0%D0%B9#%D0%B0",
         "https://uk.example.test/пошук?q=чай#а"},
        {"https://site.test/a%2Fb?x=%26y%3D1%25", "https://site.test/a%2Fb?x=%26y%3D1%25"},
        {search("a%2Bb%20notes"), search("a%2Bb notes")},
        {"https://site.test/trailing%20", "https://site.test/trailing%20"},
        {"https://site.test/two%20%20spaces%20", "https://site.test/two%20%20spaces%20"},
        // A run of spaces would push the rest of the address out of sight.
        {search("a%20b%20%20c"), search("a b%20%20c")},
        {"https://site.test/x" + spaces(40) + "https://bank.test/",
         "https://site.test/x" + spaces(40) + "https://bank.test/"},
        // Slashes, at-signs and other ASCII signs drawn by other characters.
        {"https://site.test/%E2%88%95%E2%88%95bank.test%E2%81%84login",
         "https://site.test/%E2%88%95%E2%88%95bank.test%E2%81%84login"},
        {"https://site.test/%EF%BC%8F%EF%BC%A0%EF%BC%BC%EF%B9%AB",
         "https://site.test/%EF%BC%8F%EF%BC%A0%EF%BC%BC%EF%B9%AB"},
        {"https://site.test/%E2%A7%B8%E2%95%B1%E2%A7%B9", "https://site.test/%E2%A7%B8%E2%95%B1%E2%A7%B9"},
        {"https://site.test/a%EF%BC%9Fb%EF%BC%83c%EA%9E%89d%EF%BC%8Ee",
         "https://site.test/a%EF%BC%9Fb%EF%BC%83c%EA%9E%89d%EF%BC%8Ee"},
        {"https://site.test/%E2%80%A4%CB%90%C7%83", "https://site.test/%E2%80%A4%CB%90%C7%83"},
        {"https://site.test/caf%C3%A9%D0%B0", "https://site.test/caféа"},
        // Full stops that addresses or Unicode's confusables read as ".".
        {"https://site.test/bank%E3%80%82test%EF%BD%A1login", "https://site.test/bank%E3%80%82test%EF%BD%A1login"},
        {"https://site.test/a%DC%81b%EA%93%B8c", "https://site.test/a%DC%81b%EA%93%B8c"},
        // Marks drawn through or around the letter before them: overlays, enclosing marks
        // and the marks for symbols. Marks that sit above or beside a letter are shown.
        {"https://site.test/x%CC%B8bank%CC%B8test%CC%B8login", "https://site.test/x%CC%B8bank%CC%B8test%CC%B8login"},
        {"https://site.test/a%CC%B7b%CC%B6c%E2%83%92d%E2%83%A5e",
         "https://site.test/a%CC%B7b%CC%B6c%E2%83%92d%E2%83%A5e"},
        {"https://site.test/a%E2%83%9Db%E2%83%97c", "https://site.test/a%E2%83%9Db%E2%83%97c"},
        {"https://site.test/cafe%CC%81%E0%A4%95%E0%A4%BF", "https://site.test/cafe\u0301\u0915\u093F"},
        // Bidirectional and invisible characters, controls and other separators.
        {"https://site.test/%E2%80%AEtxt.exe", "https://site.test/%E2%80%AEtxt.exe"},
        {"https://site.test/a%E2%80%8Bb%C2%A0c%E2%80%A8d", "https://site.test/a%E2%80%8Bb%C2%A0c%E2%80%A8d"},
        {"https://site.test/%0A%00%7F", "https://site.test/%0A%00%7F"},
        {"https://site.test/%E3%85%A4%EF%BB%BF", "https://site.test/%E3%85%A4%EF%BB%BF"},
        // A lock the page would put beside the field's own.
        {"https://site.test/%F0%9F%94%92secure", "https://site.test/%F0%9F%94%92secure"},
        {"https://site.test/%F0%9F%98%80", "https://site.test/\U0001F600"},
        // Bytes that are no UTF-8 stay as they came, and so does a stray percent sign.
        {"https://site.test/%C4%20%FF%C3%A9", "https://site.test/%C4 %FFé"},
        {"https://site.test/100%zz%4", "https://site.test/100%zz%4"},
        // The scheme and the host are never decoded.
        {"https://xn--80ak6aa92e.com/", "https://xn--80ak6aa92e.com/"},
        {"https://si%74e.test", "https://si%74e.test"},
        {"https://site.test", "https://site.test"},
        {"", ""},
    };
    // The second value is for reading only. A URL to be loaded has to come from the first, because
    // decoding loses the exact bytes.
    for (const auto& c : cases) EXPECT_EQ(Address::displayText(c.url), c.shown) << c.url;
}

TEST(WorkspaceAddress, AllowsOnlyHttpWebsitesWithAHostAndNoCredentials) {
    // 1 and 65535 are the two ends of the accepted port range, and the scheme may be in capitals.
    for (const char* allowed : {"https://site.test", "HTTP://site.test:65535/x", "http://127.0.0.1:1"})
        EXPECT_TRUE(Address::isAllowedWebsite(allowed)) << allowed;
    // A user name alone is refused just like one with a password. The last two rows show that a
    // space in the host and a control character in the path each refuse the whole address.
    for (const char* refused : {"https://site.test:0", "https:///path", "file:///tmp/x", "about:blank",
                                "data:text/plain,x", "ftp://site.test", "https://u@site.test", "https://u:p@site.test",
                                "https://si te.test", "https://site.test/\x01"})
        EXPECT_FALSE(Address::isAllowedWebsite(refused)) << refused;
}

TEST(WorkspaceAddress, HostTests) {
    // Four decimal parts from 0 to 255 are needed, and both ends count. A leading zero is
    // accepted, as in 010.0.0.1.
    for (const char* host : {"0.0.0.0", "255.255.255.255", "010.0.0.1"}) EXPECT_TRUE(Address::isIPv4Host(host));
    // One part too large, too few parts, too many, an empty part and a sign: a part may consist of
    // digits only.
    for (const char* host : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1..3.4", "+1.2.3.4"})
        EXPECT_FALSE(Address::isIPv4Host(host)) << host;
    for (const char* host : {"LOCALHOST", "[::1]", "dev.localhost", "127.255.0.1"})
        EXPECT_TRUE(Address::isLoopbackHost(host));
    // The short form 127.0.0 is not taken as loopback, which agrees with "127.1" getting https in
    // the table above. In a name, localhost has to be the last label.
    for (const char* host : {"127.0.0", "localhost.test", "0.0.0.0"}) EXPECT_FALSE(Address::isLoopbackHost(host));
    // An address host needs a dot with a proper label on both sides. That is why a bare word such
    // as docs is searched, and localhost has to be recognised by the loopback test instead.
    for (const char* host : {"localhost.", ".test", "docs", "under_score.test"})
        EXPECT_FALSE(Address::isAddressHost(host)) << host;
    for (const char* host : {"a.b", "SITE.TEST"}) EXPECT_TRUE(Address::isAddressHost(host));
}

TEST(WorkspaceBrowserPolicy, AllowsWebsitesEverywhereAndInertDocumentsInSubframesOnly) {
    struct Case {
        const char* url;
        bool mainFrame;
        bool subframe;
    };
    // A fragment does not change what about:blank is, but a query does. A blob address is judged
    // by the origin inside it, so https and null pass in a subframe and file does not. Mail, file
    // and script addresses are refused in both kinds of frame.
    for (const Case c :
         {Case{"https://site.test/a", true, true}, Case{"about:blank", false, true}, Case{"about:srcdoc", false, true},
          Case{"about:blank#x", false, true}, Case{"data:text/plain,hello", false, true},
          Case{"blob:https://site.test/1234", false, true}, Case{"blob:null/1234", false, true},
          Case{"about:blank?x=1", false, false}, Case{"about:config", false, false},
          Case{"mailto:a@b.test", false, false}, Case{"file:///etc/passwd", false, false},
          Case{"blob:file:///x", false, false}, Case{"javascript:alert(1)", false, false}}) {
        // The second argument says whether the navigation is in the main frame. Each URL is asked
        // both ways, since an answer for one frame says nothing about the other.
        EXPECT_EQ(TessalWorkspaceBrowserPolicy::allowsNavigation(c.url, true), c.mainFrame) << c.url;
        EXPECT_EQ(TessalWorkspaceBrowserPolicy::allowsNavigation(c.url, false), c.subframe) << c.url;
    }
}

}  // namespace
}  // namespace tessal::test
