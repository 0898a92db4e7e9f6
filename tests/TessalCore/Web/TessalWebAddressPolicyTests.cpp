/*
 * Checks which web addresses are accepted, in three stages: the written form of a URL, the network
 * addresses its host resolves to, and the canonical form a website scope gives to its pages. Tests
 * that resolve a host pass in a TessalWebHostResolution, a pair of callables of which the first
 * answers addresses and the second judges them, so lookups can be scripted. Refusals arrive as
 * thrown TessalWebError objects, which two helpers turn into a comparable kind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "Platform/Task.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebHostValidator.h"
#include "TessalCore/Web/TessalWebURLPolicy.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {
namespace {

using WebErrorKind = TessalWebError::Kind;

// An empty result means the URL was accepted. Exceptions of another type are not caught, so they
// fail the calling test instead of passing for a refusal.
std::optional<WebErrorKind> policyFailure(const std::string& url) {
    try {
        TessalWebURLPolicy::validated(url);
        return std::nullopt;
    } catch (const TessalWebError& error) {
        return error.kind();
    }
}

// Scheme and host keep their capitals and an explicit :443 stays; lower-casing and removing the
// port belong to TessalWebsiteScope. A label may have 63 characters, and the refused table holds
// the same host with 64.
TEST(TessalWebURLPolicyTest, AcceptsPublicHttpsAndDropsOnlyTheFragment) {
    EXPECT_EQ(TessalWebURLPolicy::validated("HTTPS://Example.COM:443/a/b?q=1#frag"), "HTTPS://Example.COM:443/a/b?q=1");
    EXPECT_EQ(TessalWebURLPolicy::validated("https://a-b.example.co2/"), "https://a-b.example.co2/");
    EXPECT_EQ(TessalWebURLPolicy::validated("https://" + std::string(63, 'a') + ".com"),
              "https://" + std::string(63, 'a') + ".com");
}

TEST(TessalWebURLPolicyTest, RefusesByForm) {
    // Each round adds 49 letters and a dot, so the loop ends at 250 characters. Cutting to 249
    // removes the last dot, and .com brings the host to exactly 253, which is still accepted.
    std::string host253;
    while (host253.size() < 249) host253 += std::string(49, 'a') + ".";
    host253 = host253.substr(0, 249) + ".com";
    ASSERT_EQ(host253.size(), 253u);
    EXPECT_FALSE(policyFailure("https://" + host253 + "/"));
    // Port 80 is refused just like 8443, a trailing dot is not tolerated, and non-ASCII bytes are
    // refused rather than converted. Putting one letter before host253 gives 254 characters, one
    // past the limit.
    const std::string refused[] = {
        "http://example.com/",
        "ftp://example.com/",
        "example.com/path",
        "https://example.com:8443/",
        "https://example.com:80/",
        "https://user@example.com/",
        "https://user:pw@example.com/",
        "https://localhost/",
        "https://intranet/",
        "https://printer.local/",
        "https://db.internal/",
        "https://nas.lan/",
        "https://router.home/",
        "https://hidden.onion/",
        "https://x.invalid/",
        "https://www.localhost/",
        "https://192.168.1.1/",
        "https://1.2.3.4.5/",
        "https://[::1]/",
        "https://0x7f.example.com/",
        "https://example.123/",
        "https://-bad.example.com/",
        "https://bad-.example.com/",
        "https://a..example.com/",
        "https://.example.com/",
        "https://example.com./",
        "https://under_score.example.com/",
        "https://caf\xC3\xA9.example.com/",
        "https://" + std::string(64, 'a') + ".com/",
        "https://a" + host253 + "/",
        "https:///nohost",
    };
    for (const std::string& url : refused) EXPECT_EQ(policyFailure(url), WebErrorKind::unsafeURL) << url;
}

TEST(TessalWebHostValidatorTest, PublicAddressesByTable) {
    for (const char* address : {"100.100.1.1",  "172.31.255.255",  "192.0.2.10",  "198.19.0.1",
                                "224.0.0.1",    "255.255.255.255", "::1",         "::ffff:198.20.0.1",
                                "fc00::1",      "fe80::1",         "ff02::1",     "2001:db8::1",
                                "2002::1",      "2001::1",         "3fff:fff::1", "0.1.2.3",
                                "10.1.1.1",     "127.0.0.1",       "169.254.1.1", "172.16.0.1",
                                "192.0.0.8",    "192.88.99.1",     "192.168.0.1", "198.18.0.1",
                                "198.51.100.1", "203.0.113.9",     "2001:10::1",  "2001:2::1",
                                "::",           "fe80::1%eth0",    "example.com", "",
                                "1.2.3"}) {
        EXPECT_FALSE(TessalWebHostValidator::isPublicAddress(address)) << address;
    }
    for (const char* address : {"172.32.0.1", "192.0.3.1", "198.20.0.1", "2001:4::1", "3fff:1000::1", "8.8.8.8",
                                "2a00:1450::1", "100.128.0.1", "172.15.0.1"}) {
        EXPECT_TRUE(TessalWebHostValidator::isPublicAddress(address)) << address;
    }
}

// Gives the same addresses for whatever host is asked, but judges them with the real
// isPublicAddress. The list is captured by value because the callable outlives this call.
TessalWebHostResolution answering(std::vector<std::string> addresses) {
    return {[addresses](const std::string&) { return addresses; },
            [](const std::string& address) { return TessalWebHostValidator::isPublicAddress(address); }};
}

std::optional<WebErrorKind> hostFailure(const TessalWebHostResolution& resolution) {
    try {
        TessalWebHostValidator::validate("www.example.com", resolution);
        return std::nullopt;
    } catch (const TessalWebError& error) {
        return error.kind();
    }
}

TEST(TessalWebHostValidatorTest, EveryAddressMustBePublic) {
    EXPECT_EQ(TessalWebHostValidator::validate("www.example.com", answering({"8.8.8.8", "2a00:1450::1"})),
              (std::vector<std::string>{"8.8.8.8", "2a00:1450::1"}));
    EXPECT_EQ(hostFailure(answering({"8.8.8.8", "10.0.0.1"})), WebErrorKind::unsafeURL);
    EXPECT_EQ(hostFailure(answering({"127.0.0.1"})), WebErrorKind::unsafeURL);
    EXPECT_EQ(hostFailure(answering({})), WebErrorKind::unsafeURL);
    // The second callable approves everything, so the kind unavailable can only come from the
    // resolver's own exception, which must pass through unchanged.
    TessalWebHostResolution unknown{
        [](const std::string&) -> std::vector<std::string> { throw TessalWebError(WebErrorKind::unavailable); },
        [](const std::string&) { return true; }};
    EXPECT_EQ(hostFailure(unknown), WebErrorKind::unavailable);
}

// The resolver gets the host in lower case while the returned URL keeps its capitals. The
// recording still has one entry after the localhost call, which shows that the form is checked
// before any lookup.
TEST(TessalWebURLPolicyTest, CombinedCheckResolvesTheValidatedHost) {
    auto recording = std::make_shared<std::vector<std::string>>();
    TessalWebHostResolution resolution{
        [recording](const std::string& host) {
            recording->push_back(host);
            return std::vector<std::string>{"8.8.8.8"};
        },
        [](const std::string& address) { return TessalWebHostValidator::isPublicAddress(address); }};
    EXPECT_EQ(TessalWebURLPolicy::validatePublicHTTPS("https://WWW.Example.com/a#b", resolution),
              "https://WWW.Example.com/a");
    EXPECT_EQ(*recording, (std::vector<std::string>{"www.example.com"}));
    EXPECT_THROW(TessalWebURLPolicy::validatePublicHTTPS("https://localhost/", resolution), TessalWebError);
    EXPECT_EQ(recording->size(), 1u);
}

TEST(TessalWebHostValidatorTest, CancelledWaitReturnsAtOnceAndDropsTheLateAnswer) {
    auto release = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The callable holds its own copies of the future and the pointer, because its thread can
    // still be running after validate has been left.
    TessalWebHostResolution slow{[released, started](const std::string&) {
                                     started->set_value();
                                     released.wait();
                                     return std::vector<std::string>{"8.8.8.8"};
                                 },
                                 [](const std::string&) { return true; }};
    std::atomic<bool> cancelled{false};
    Task task([&] {
        try {
            TessalWebHostValidator::validate("www.example.com", slow);
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Waiting for the lookup to begin makes the cancellation strike during the wait, not before
    // it.
    started->get_future().wait();
    task.cancel();
    // The resolver is still blocked here, so the join can end only if validate leaves without its
    // answer. Joining before the test returns also keeps the locals captured by reference alive
    // for the task.
    task.join();
    EXPECT_TRUE(cancelled);
    release->set_value();  // the resolving thread finishes on its own
}

// The path /a/../b/./c becomes /b/c, and the default port and the fragment are dropped, but the
// query keeps z before a. An empty path becomes a slash, so a bare host equals its root.
TEST(TessalWebsiteScopeTest, CanonicalForm) {
    TessalWebsiteScope scope("HTTPS://Example.COM:443/a/../b/./c?z=1&a=2#top");
    EXPECT_EQ(scope.seedURL(), "https://example.com/b/c?z=1&a=2");
    EXPECT_EQ(scope.rootURL(), "https://example.com/");
    EXPECT_EQ(scope.host(), "example.com");
    TessalWebsiteScope bare("https://example.com");
    EXPECT_EQ(bare.seedURL(), "https://example.com/");
    EXPECT_EQ(bare.seedURL(), bare.rootURL());
}

TEST(TessalWebsiteScopeTest, RefusedSeedsAndOverlongAddresses) {
    for (const char* seed :
         {"http://example.com/", "https://u@example.com/", "https://example.com:8443/", "https://localhost/"}) {
        EXPECT_THROW(TessalWebsiteScope scope(seed), TessalWebError) << seed;
    }
    // The prefix has 20 characters, so 2028 letters fill the address to the limit of 2048. One
    // more makes the constructor throw, whereas canonicalPageURL reports the same excess with an
    // empty result.
    std::string prefix = "https://example.com/";
    std::string at2048 = prefix + std::string(2048 - prefix.size(), 'a');
    EXPECT_NO_THROW(TessalWebsiteScope scope(at2048));
    EXPECT_THROW(TessalWebsiteScope scope(at2048 + "a"), TessalWebError);
    TessalWebsiteScope scope("https://example.com/");
    EXPECT_TRUE(scope.canonicalPageURL(at2048));
    EXPECT_FALSE(scope.canonicalPageURL(at2048 + "a"));
}

// The scope is the exact host, not the seed's directory: a seed under /docs/ admits /a/b, but
// neither a subdomain nor the www form. A trailing slash or another query order makes a different
// page.
TEST(TessalWebsiteScopeTest, PagesInsideAndOutside) {
    TessalWebsiteScope scope("https://example.com/docs/");
    EXPECT_EQ(scope.canonicalPageURL("https://EXAMPLE.com/a/./b#x"), "https://example.com/a/b");
    EXPECT_EQ(scope.canonicalPageURL("https://example.com/a/b"), "https://example.com/a/b");
    EXPECT_NE(scope.canonicalPageURL("https://example.com/a/b/"), scope.canonicalPageURL("https://example.com/a/b"));
    EXPECT_NE(scope.canonicalPageURL("https://example.com/?a=1&b=2"),
              scope.canonicalPageURL("https://example.com/?b=2&a=1"));
    for (const char* outside :
         {"https://www.example.com/", "https://sub.example.com/", "https://example.org/", "http://example.com/"}) {
        EXPECT_FALSE(scope.canonicalPageURL(outside)) << outside;
    }
    TessalWebsiteScope www("https://www.example.com/");
    EXPECT_FALSE(www.canonicalPageURL("https://example.com/"));
    // The second argument is the base for relative links. Outer blanks are trimmed, and next
    // replaces the last segment of /docs/page. A blank link, or one with a space inside, yields no
    // address.
    EXPECT_EQ(scope.canonicalPageURL("  /about  ", "https://example.com/docs/page"), "https://example.com/about");
    EXPECT_EQ(scope.canonicalPageURL("next", "https://example.com/docs/page"), "https://example.com/docs/next");
    EXPECT_FALSE(scope.canonicalPageURL("   ", "https://example.com/"));
    EXPECT_FALSE(scope.canonicalPageURL("a b", "https://example.com/"));
}

// The wording is compared in full, so changing a sentence means changing it here too. Separate
// objects of the same kind compare equal.
TEST(TessalWebErrorTest, SentencesAndEquality) {
    EXPECT_EQ(TessalWebError(WebErrorKind::invalidQuery).message(), "Enter a web search using at most 2,000 bytes.");
    EXPECT_EQ(TessalWebError(WebErrorKind::unsafeURL).message(),
              "Web access requires a public HTTPS website without credentials or a custom port.");
    EXPECT_EQ(TessalWebError(WebErrorKind::unavailable).message(),
              "The website could not be reached. Check your internet connection or try again later.");
    EXPECT_EQ(TessalWebError(WebErrorKind::unsupportedContent).message(),
              "This website did not return readable web text.");
    EXPECT_EQ(TessalWebError(WebErrorKind::responseTooLarge).message(), "The web response exceeded the reading limit.");
    EXPECT_EQ(TessalWebError(WebErrorKind::verificationRequired).message(),
              "This website requires human verification before it can be read.");
    EXPECT_EQ(TessalWebError(WebErrorKind::noResults).message(),
              "The search service returned no readable results. Try a different search.");
    EXPECT_EQ(TessalWebError(WebErrorKind::noResults), TessalWebError(WebErrorKind::noResults));
    EXPECT_FALSE(TessalWebError(WebErrorKind::noResults) == TessalWebError(WebErrorKind::unavailable));
}

}  // namespace
}  // namespace tessal
