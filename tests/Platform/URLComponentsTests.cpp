/*
 * Pins down how URL text is split into parts and written back, and how a relative reference is
 * resolved against a base. Parsing keeps the text as given, with no lowering of case and no
 * folding of dots; dot segments go away during resolution instead. The resolution tests feed text
 * through the parser and compare the result's `string()`.
 */
#include <gtest/gtest.h>

#include "Platform/URLComponents.h"

namespace tessal {
namespace {

TEST(URLComponentsTest, KeepsEveryPartAsWritten) {
    auto url = URLComponents::parse("HTTPS://user:pw@Example.COM:8443/a/./b/../%2F/?q=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "HTTPS");
    EXPECT_EQ(url->user, "user");
    EXPECT_EQ(url->password, "pw");
    EXPECT_EQ(url->host, "Example.COM");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->percentEncodedPath, "/a/./b/../%2F/");
    // The decoded path turns `%2F` into a slash, so `../%2F/` reads as `..///`. Segment borders
    // are lost here; code that splits a path needs the encoded form.
    EXPECT_EQ(url->path(), "/a/./b/..///");
    EXPECT_EQ(url->percentEncodedQuery, "q=1");
    EXPECT_EQ(url->percentEncodedFragment, "frag");
    EXPECT_EQ(url->string(), "HTTPS://user:pw@Example.COM:8443/a/./b/../%2F/?q=1#frag");
}

TEST(URLComponentsTest, PresenceOfEmptyParts) {
    auto url = URLComponents::parse("https://h/?#");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->percentEncodedQuery, "");
    EXPECT_EQ(url->percentEncodedFragment, "");
    auto bare = URLComponents::parse("https://h");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->percentEncodedQuery || bare->percentEncodedFragment || bare->port || bare->user);
    EXPECT_EQ(bare->percentEncodedPath, "");
}

TEST(URLComponentsTest, Hosts) {
    EXPECT_EQ(URLComponents::parse("http://[::1]:11434/x")->host, "[::1]");
    EXPECT_EQ(URLComponents::parse("http://[::1]:11434/x")->port, 11434);
    EXPECT_EQ(URLComponents::parse("http://127.0.0.1")->host, "127.0.0.1");
    // The host rules are stricter than the RFC grammar, which would allow an empty port and a
    // percent escape in the host. In the path, `%4` is cut short and `%zz` is not hexadecimal.
    for (const char* bad :
         {"http://[::1", "http://[zz::1]", "http://[::1]x", "http://ho st", "http://h\xC3\xA9", "http://h:12a",
          "http://h:", "http://h%41", "http://a/b c", "http://a/%4", "http://a/%zz", "1http://a", "http://a#b#c"}) {
        EXPECT_FALSE(URLComponents::parse(bad)) << bad;
    }
}

TEST(URLComponentsTest, ReferencesWithoutAuthority) {
    auto noScheme = URLComponents::parse("api.example.com/v1");
    ASSERT_TRUE(noScheme);
    EXPECT_FALSE(noScheme->scheme);
    EXPECT_FALSE(noScheme->host);
    // Without `//`, the text before the colon is a scheme, so a host and port typed bare yield no
    // host.
    auto schemeOnly = URLComponents::parse("localhost:11434");
    ASSERT_TRUE(schemeOnly);
    EXPECT_EQ(schemeOnly->scheme, "localhost");
    EXPECT_FALSE(schemeOnly->host);
}

}  // namespace
}  // namespace tessal

namespace tessal {
namespace {

// RFC 3986 section 5.4, normal and abnormal examples, against "http://a/b/c/d;p?q".
TEST(URLComponentsTest, ResolvesReferencesAsTheRfcExamples) {
    // The base path `/b/c/d;p` loses its last segment before a relative path is joined: `../../g`
    // climbs from `/b/c/` to the root and gives `/g`, and further `..` stay at the root. An empty
    // reference keeps the base's query, while `?y` replaces it. `http:g` has its own scheme and so
    // takes nothing from the base.
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& [reference, expected] : cases) {
        auto resolved = resolvedReference(reference, "http://a/b/c/d;p?q");
        // Stops the test here, because the next line dereferences the result.
        ASSERT_TRUE(resolved) << reference;
        EXPECT_EQ(resolved->string(), expected) << reference;
    }
}

TEST(URLComponentsTest, ResolutionNeedsAnAbsoluteBaseAndAParseableReference) {
    EXPECT_FALSE(resolvedReference("g", "/relative/base"));
    EXPECT_FALSE(resolvedReference("a b", "https://h/"));
    // A base with a host but an empty path still needs a slash before the joined name.
    EXPECT_EQ(resolvedReference("x", "https://h")->string(), "https://h/x");
    // Here `./` vanishes, the first `..` removes `c` and the second removes `b`, leaving `/a/g`.
    EXPECT_EQ(removingDotSegments("/a/b/c/./../../g"), "/a/g");
    EXPECT_EQ(removingDotSegments("mid/content=5/../6"), "mid/6");
}

}  // namespace
}  // namespace tessal
