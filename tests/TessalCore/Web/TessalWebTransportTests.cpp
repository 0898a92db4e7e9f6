/*
 * Runs the real transport against a local test server whose peer also supplies the name lookups. A
 * test sets the server's answer with serve(), serveChunked() or its own handler, then fetches
 * directly when it expects a page or through failure() when it expects an error kind. Afterwards
 * it reads the peer's record of requests and names asked, which shows whether a refusal came
 * before or after a connection. The order matters: the answer must be set before the fetch, and
 * the records cover the whole test, not just the last fetch.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "Platform/Task.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebURLSessionTransport.h"
#include "WebTestPeer.h"

namespace tessal {
namespace {

using WebErrorKind = TessalWebError::Kind;
using std::chrono::seconds;

const std::vector<std::string> pageTypes = {"text/html", "application/xhtml+xml", "text/plain"};

std::string gzipped(const std::string& data) {
    z_stream stream{};
    // Window bits of 31 are 15 for the largest window plus 16 for a gzip header and trailer
    // instead of the zlib ones. The buffer is sized from deflateBound() with room to spare, so a
    // single deflate() call with Z_FINISH can write everything, and total_out then gives the real
    // length.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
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

class TessalWebTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer_.server.isRunning()) << peer_.server.problem(); }

    TessalWebURLSessionTransport transport(std::vector<std::string> types = pageTypes) {
        return TessalWebURLSessionTransport(std::move(types), seconds(20), seconds(30), peer_.environment());
    }

    // Gives the kind of web error a fetch ends with, or nullopt when it succeeds. Other
    // exceptions, cancellation among them, are not caught and fail the test.
    std::optional<WebErrorKind> failure(const std::string& url, std::vector<std::string> types = pageTypes) {
        try {
            transport(std::move(types)).fetch(url);
            return std::nullopt;
        } catch (const TessalWebError& error) {
            return error.kind();
        }
    }

    void serve(int status, std::string body, std::string contentType, std::string mitigated = {}) {
        // Captured by value because the handler runs during a later fetch, when the arguments of
        // serve() are gone.
        peer_.server.respond([=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            if (!mitigated.empty()) response.set_header("cf-mitigated", mitigated);
            if (contentType.empty()) {
                response.body = body;
            } else {
                response.set_content(body, contentType);
            }
        });
    }

    // A body sent in chunks without a declared length.
    void serveChunked(std::size_t length) {
        peer_.server.respond([length](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [length](std::size_t offset, httplib::DataSink& sink) {
                    // The provider is called again with the number of bytes sent so far until it
                    // reports done. A length of 65537 gives a chunk of 65536, then one of 1, then
                    // the end.
                    if (offset >= length) {
                        sink.done();
                        return true;
                    }
                    std::string chunk(std::min<std::size_t>(65536, length - offset), 'x');
                    return sink.write(chunk.data(), chunk.size());
                });
        });
    }

    test::WebTestPeer peer_;
};

TEST_F(TessalWebTransportTest, FetchesAcceptedPagesWithTheFixedHeaders) {
    serve(200, "<p>hello</p>", "Text/HTML; charset=ISO-8859-1");
    auto response = transport().fetch("https://www.example.com/page?q=1#section");
    // The fragment is gone from both the reported address and the request target, while the query
    // stays. The media type is lower-cased and loses its charset parameter, and the Accept header
    // is the list of accepted types joined by commas.
    EXPECT_EQ(response.url, "https://www.example.com/page?q=1");
    EXPECT_EQ(response.mediaType, "text/html");
    EXPECT_EQ(response.body, "<p>hello</p>");
    auto requests = peer_.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/page?q=1");
    EXPECT_EQ(requests[0].header("Accept"), "text/html,application/xhtml+xml,text/plain");
    EXPECT_EQ(requests[0].header("User-Agent"), "Tessal/1.0 (web research)");
    EXPECT_EQ(requests[0].header("Cookie"), "");
}

TEST_F(TessalWebTransportTest, RefusedStatusesAndMediaTypes) {
    struct Case {
        int status;
        std::string contentType;
        std::vector<std::string> accepted;
        std::optional<WebErrorKind> expected;
        std::string mitigated = {};
    };
    // An expected nullopt means the fetch must succeed. The same octet-stream answer fails or
    // passes depending only on the accepted list. A 403 or 503 asks for verification only when the
    // extra header says "challenge", in whatever case; with "managed" it stays an ordinary
    // unavailable.
    const Case cases[] = {
        {404, "text/html", pageTypes, WebErrorKind::unavailable},
        {500, "text/html", pageTypes, WebErrorKind::unavailable},
        {403, "text/html", pageTypes, WebErrorKind::unavailable},
        // A bot challenge in place of the page.
        {403, "text/html", pageTypes, WebErrorKind::verificationRequired, "challenge"},
        {503, "text/html", pageTypes, WebErrorKind::verificationRequired, " Challenge"},
        {403, "text/html", pageTypes, WebErrorKind::unavailable, "managed"},
        {200, "application/json", pageTypes, WebErrorKind::unsupportedContent},
        {200, "application/octet-stream", pageTypes, WebErrorKind::unsupportedContent},
        {200, "application/octet-stream", {"text/plain", "application/octet-stream"}, std::nullopt},
    };
    for (const auto& entry : cases) {
        serve(entry.status, "body", entry.contentType, entry.mitigated);
        EXPECT_EQ(failure("https://www.example.com/", entry.accepted), entry.expected)
            << entry.status << " " << entry.contentType;
    }
}

TEST_F(TessalWebTransportTest, RedirectsAreNeverFollowedOrResolved) {
    peer_.server.respond([](const httplib::Request&, httplib::Response& response) {
        response.status = 301;
        response.set_header("Location", "https://private.example.com/");
    });
    EXPECT_EQ(failure("https://www.example.com/old"), WebErrorKind::unavailable);
    // The redirect target's name is missing here, so the Location header did not even cause a
    // lookup.
    EXPECT_EQ(peer_.namesAsked(), (std::vector<std::string>{"www.example.com"}));
    EXPECT_EQ(peer_.server.requests().size(), 1u);
}

TEST_F(TessalWebTransportTest, PrivateAddressesAreRefusedBeforeAnyConnection) {
    serve(200, "never", "text/html");
    for (const char* url :
         {"https://private.example.com/", "https://loopback.example.com/", "https://mixed.example.com/"}) {
        EXPECT_EQ(failure(url), WebErrorKind::unsafeURL) << url;
    }
    // A name without a usable answer is unavailable, not unsafe. Plain http is refused for its
    // scheme, although the same host is accepted over https in other tests.
    EXPECT_EQ(failure("https://unknown.example.com/"), WebErrorKind::unavailable);
    EXPECT_EQ(failure("http://www.example.com/"), WebErrorKind::unsafeURL);
    EXPECT_TRUE(peer_.server.requests().empty());
}

TEST_F(TessalWebTransportTest, NameIsResolvedOncePerFetchAndTheCheckedAddressIsUsed) {
    serve(200, "checked", "text/html");
    // The first lookup gives the test server, the second a private address. If the transport
    // looked the name up once to check it and again to connect, the first fetch would not reach
    // the server, so this pins both steps to one answer.
    peer_.answer("flaky.example.com", {peer_.server.address()}, {"10.0.0.1"});
    EXPECT_EQ(transport().fetch("https://flaky.example.com/").body, "checked");
    EXPECT_EQ(peer_.namesAsked(), (std::vector<std::string>{"flaky.example.com"}));
    EXPECT_EQ(peer_.server.requests().size(), 1u);
    // The next fetch asks again and gets the private answer.
    EXPECT_EQ(failure("https://flaky.example.com/"), WebErrorKind::unsafeURL);
    EXPECT_EQ(peer_.server.requests().size(), 1u);
}

// A media type the server does not compress, so the declared length is the body's own.
TEST_F(TessalWebTransportTest, BodyLimitWithAndWithoutDeclaredLength) {
    const std::size_t limit = TessalWebURLSessionTransport::maximumBodyBytes;
    const std::vector<std::string> binary = {"application/octet-stream"};
    serve(200, std::string(limit, 'x'), "application/octet-stream");
    EXPECT_EQ(transport(binary).fetch("https://www.example.com/").body.size(), limit);
    serve(200, std::string(limit + 1, 'x'), "application/octet-stream");
    EXPECT_EQ(failure("https://www.example.com/", binary), WebErrorKind::responseTooLarge);
    // Without a declared length the size is known only by counting the bytes as they arrive, yet
    // the boundary must be the same: exactly the limit passes and one byte more fails.
    serveChunked(limit);
    EXPECT_EQ(transport(binary).fetch("https://www.example.com/").body.size(), limit);
    serveChunked(limit + 1);
    EXPECT_EQ(failure("https://www.example.com/", binary), WebErrorKind::responseTooLarge);
}

TEST_F(TessalWebTransportTest, ContentEncodingIsDecoded) {
    // A type the server would not compress itself, so the one encoding is this one.
    std::string page = "<p>caf\xC3\xA9</p>";
    peer_.server.respond([&](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzipped(page), "application/octet-stream");
    });
    EXPECT_EQ(transport({"application/octet-stream"}).fetch("https://www.example.com/").body, page);
}

TEST_F(TessalWebTransportTest, CancellationWhileTheBodyStreams) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::promise<void> firstChunk;
    // Set when the server's thread no longer touches this test's locals.
    std::promise<void> providerLeft;
    std::atomic<bool> signalled{false};
    peer_.server.respond([&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html", [&](std::size_t offset, httplib::DataSink& sink) {
            // An offset above zero means that the first 8192 bytes were handed over, so the fetch
            // is in the middle of the body. The exchange lets only one call set the promise, since
            // setting it twice throws.
            if (offset > 0) {
                if (!signalled.exchange(true)) firstChunk.set_value();
                {
                    std::unique_lock lock(mutex);
                    released.wait(lock, [&] { return release; });
                }
                sink.done();
                providerLeft.set_value();
                return true;
            }
            std::string chunk(8192, 'x');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    auto web = transport();
    std::atomic<bool> cancelled{false};
    Task task([&] {
        try {
            web.fetch("https://www.example.com/slow");
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (...) {
        }
    });
    firstChunk.get_future().wait();
    // The body is held back until after join(), so the fetch cannot finish normally first and only
    // a CancellationError can set the flag. An error of another kind is swallowed in the task and
    // shows up as the flag still being false.
    task.cancel();
    task.join();
    {
        // Changed under the mutex so that the provider cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    providerLeft.get_future().wait();
    EXPECT_TRUE(cancelled);
}

}  // namespace
}  // namespace tessal
