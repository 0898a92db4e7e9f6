/*
 * Runs HttpClient against a server on the loopback address and checks what callers rely on: when
 * connections are kept and checked, that redirects come back unfollowed, how bodies are limited,
 * and how time-outs, cancellation and refusals are reported. The server counts hits and reports
 * client ports, so a test can tell what really reached it. Tests that need a transfer still under
 * way use its stalling route, which the server's destructor releases. Tests about a closed port or
 * a malformed reply open raw sockets instead, because the scripted server cannot play those parts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Platform/HttpClient.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

// The routes the client tests ask for, on the shared scripted peer; the slow handlers
// end as soon as the test is over.
class LoopbackServer {
public:
    // Handlers run on the server's threads while the tests read the counters, which is why those
    // are atomic and why the handlers that touch members capture this.
    LoopbackServer() {
        peer_.route("GET", "/hello", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("X-Reply", "yes");
            response.set_content("hello " + request.get_header_value("X-Name"), "text/plain");
        });
        peer_.route("POST", "/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + ":" + request.body, "text/plain");
        });
        peer_.route("GET", "/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/target", 302);
            response.set_content("moved", "text/plain");
        });
        peer_.route("GET", "/target", [this](const httplib::Request&, httplib::Response& response) {
            ++targetHits;
            response.set_content("target", "text/plain");
        });
        // The client's end of the connection, which tells connections apart.
        peer_.route("GET", "/port", [this](const httplib::Request& request, httplib::Response& response) {
            ++portHits;
            response.set_content(std::to_string(request.remote_port), "text/plain");
        });
        peer_.route("GET", "/cookie", [](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Set-Cookie", "session=abc; Path=/");
            // The reply tells whether the request carried a cookie, so storage in the client shows
            // up in the second answer.
            response.set_content(request.has_header("Cookie") ? "had cookie" : "no cookie", "text/plain");
        });
        peer_.route("GET", "/big", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(10000, 'x'), "text/plain");
        });
        // An error whose message comes first, padded to 10000 bytes.
        peer_.route("GET", "/big-error", [](const httplib::Request&, httplib::Response& response) {
            response.status = 500;
            // The message is 16 bytes long, so 9984 spaces follow it.
            std::string message = R"({"error":"boom"})";
            response.set_content(message + std::string(10000 - message.size(), ' '), "application/json");
        });
        // Sends one chunk, then nothing until the test ends (or long after any test here
        // has given up on it).
        peer_.route("GET", "/stall", [this](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // The offset is the number of body bytes sent so far: 0 marks the first call, and
                // returning true without done() asks for another.
                if (offset == 0) {
                    sink.write("first", 5);
                    return true;
                }
                {
                    std::unique_lock lock(stallMutex_);
                    // The predicate guards against a wake-up without cause and against a stop
                    // requested before the wait began.
                    stallEnd_.wait_for(lock, 20s, [this] { return stopping_; });
                }
                // Counted after the wait, so a test that still reads 0 knows that the client
                // returned while the body was open.
                ++stallsEnded;
                sink.done();
                return true;
            });
        });
        // Two lines in two chunks, the second ending the stream; the body ends after it.
        peer_.route("GET", "/lines", [this](const httplib::Request& request, httplib::Response& response) {
            // Kept so that a later request's port can be compared with the one that carried this
            // body.
            linesPort = request.remote_port;
            response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write("a\n", 2);
                sink.write("done\n", 5);
                sink.done();
                return true;
            });
        });
        port = peer_.port();
    }
    ~LoopbackServer() {
        {
            // The flag is set under the mutex so that a handler cannot miss the notice between
            // testing the flag and going to sleep. This runs before the members are destroyed, so
            // stalled handlers are already released when the peer stops; otherwise stopping could
            // wait up to 20 seconds for them.
            std::lock_guard lock(stallMutex_);
            stopping_ = true;
        }
        stallEnd_.notify_all();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    int port = 0;
    std::atomic<int> targetHits{0};
    std::atomic<int> portHits{0};
    std::atomic<int> linesPort{0};
    // Stalled bodies that have ended.
    std::atomic<int> stallsEnded{0};

private:
    std::mutex stallMutex_;
    std::condition_variable stallEnd_;
    bool stopping_ = false;
    test::ScriptedHttpPeer peer_;  // declared last: it stops serving first
};

HttpRequest get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

// Gives the kind of the HttpError that the work throws. Another type of exception passes through
// and fails the test, and work that throws nothing is recorded as a failure, with the returned
// kind serving only as a filler.
HttpError::Kind failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const HttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no HttpError";
    return HttpError::Kind::transfer;
}

TEST(HttpClientTest, SendsRequestsAndReadsResponses) {
    LoopbackServer server;
    HttpClient client;
    HttpRequest request = get(server.url("/hello"));
    request.headers = {{"X-Name", "tessal"}};
    HttpResponse response = client.send(request, 1024);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "hello tessal");
    EXPECT_EQ(response.header("x-reply"), "yes");

    HttpRequest post = get(server.url("/echo"));
    post.method = "POST";
    post.body = R"({"a":1})";
    post.headers = {{"Content-Type", "application/json"}};
    EXPECT_EQ(client.send(post, 1024).body, R"(POST:{"a":1})");
}

TEST(HttpClientTest, ConnectionsAreKeptOnlyWhenAskedAndCheckedOnceEach) {
    LoopbackServer server;
    for (bool reuses : {false, true}) {
        SCOPED_TRACE(reuses);
        HttpSessionConfiguration configuration;
        configuration.reusesConnections = reuses;
        std::atomic<int> checks{0};
        // The check belongs to a connection and not to a request, so its count equals the number
        // of connections made.
        configuration.connectionCheck = [&] { ++checks; };
        HttpClient client(configuration);
        std::string first = client.send(get(server.url("/port")), 64).body;
        std::string second = client.send(get(server.url("/port")), 64).body;
        // Equal ports mean that both requests used one connection. Without reuse there are two
        // connections and two checks; with reuse, one of each.
        EXPECT_EQ(first == second, reuses);
        EXPECT_EQ(checks.load(), reuses ? 1 : 2);
    }
}

// A caller that stops at the body's last line leaves the connection to the next request;
// one that stops before the end of a body still running loses it, without waiting for it.
TEST(HttpClientTest, AStopAtTheLastLineKeepsTheConnection) {
    LoopbackServer server;
    HttpSessionConfiguration configuration;
    configuration.reusesConnections = true;
    std::atomic<int> checks{0};
    configuration.connectionCheck = [&] { ++checks; };
    HttpClient client(configuration);
    std::string lines;
    client.stream(get(server.url("/lines")), nullptr, [&](std::string_view chunk) {
        lines.append(chunk);
        // Returns false at the chunk that holds "done", which is also the end of the body, so
        // nothing unread is left on the connection.
        return lines.find("done") == std::string::npos;
    });
    EXPECT_EQ(lines, "a\ndone\n");
    // The same port as the /lines request shows that its connection was taken up again, and the
    // single check below agrees.
    EXPECT_EQ(client.send(get(server.url("/port")), 64).body, std::to_string(server.linesPort.load()));
    EXPECT_EQ(checks.load(), 1);

    // Stops at the first chunk while the server holds the body open. The unread rest makes this
    // connection useless for another request.
    client.stream(get(server.url("/stall")), nullptr, [](std::string_view) { return false; });
    // The stalled body was still running when the stream returned: nothing waited for its end.
    EXPECT_EQ(server.stallsEnded.load(), 0);
    client.send(get(server.url("/port")), 64);
    // The second check belongs to the new connection that replaced the abandoned one.
    EXPECT_EQ(checks.load(), 2);
}

TEST(HttpClientTest, ARefusedConnectionCarriesNothingAndIsClosed) {
    LoopbackServer server;
    HttpSessionConfiguration configuration;
    configuration.reusesConnections = true;
    std::atomic<bool> refuse{true};
    std::atomic<int> checks{0};
    configuration.connectionCheck = [&] {
        ++checks;
        if (refuse) throw std::runtime_error("not this peer");
    };
    HttpClient client(configuration);
    // The check's own exception reaches the caller with its type intact and is not turned into an
    // HttpError.
    EXPECT_THROW(client.send(get(server.url("/port")), 64), std::runtime_error);
    // Zero hits show that the check runs before the request is sent, so a refused peer never sees
    // it.
    EXPECT_EQ(server.portHits.load(), 0);
    // The refused connection is not used again: the next request makes and checks its own.
    refuse = false;
    EXPECT_EQ(client.send(get(server.url("/port")), 64).status, 200);
    EXPECT_EQ(checks.load(), 2);
    EXPECT_EQ(server.portHits.load(), 1);
}

TEST(HttpClientTest, RedirectComesBackAsTheResponse) {
    LoopbackServer server;
    HttpClient client;
    HttpResponse response = client.send(get(server.url("/redirect")), 1024);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), "/target");
    // The Location header alone would not prove that the redirect was left alone; the untouched
    // counter does.
    EXPECT_EQ(server.targetHits, 0);
}

TEST(HttpClientTest, CookiesAreNeverStored) {
    LoopbackServer server;
    HttpClient client;
    client.send(get(server.url("/cookie")), 1024);
    EXPECT_EQ(client.send(get(server.url("/cookie")), 1024).body, "no cookie");
}

TEST(HttpClientTest, EnvironmentProxyIsIgnoredUnlessAsked) {
    LoopbackServer server;
    const char* previous = std::getenv("http_proxy");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string saved = previous ? previous : "";
    ::setenv("http_proxy", "http://127.0.0.1:1", 1);
    // Nothing is expected to listen on the proxy's port 1, so a client that obeyed the variable
    // would fail to connect and not get a 200.
    HttpClient client;
    HttpResponse response = client.send(get(server.url("/hello")), 1024);
    if (previous)
        ::setenv("http_proxy", saved.c_str(), 1);
    else
        ::unsetenv("http_proxy");
    EXPECT_EQ(response.status, 200);
}

TEST(HttpClientTest, BodyLimitAndEarlyStop) {
    LoopbackServer server;
    HttpClient client;
    // The limit is inclusive: a body of 10000 bytes fails at 9999 and passes at 10000.
    EXPECT_EQ(failureOf([&] { client.send(get(server.url("/big")), 9999); }), HttpError::Kind::bodyTooLarge);
    EXPECT_EQ(client.send(get(server.url("/big")), 10000).body.size(), 10000u);

    std::size_t received = 0;
    int status = 0;
    // The head arrives twice, first through the callback before the body and then as the result,
    // and stopping early still returns it.
    HttpResponseHead head = client.stream(
        get(server.url("/stall")), [&](const HttpResponseHead& h) { status = h.status; },
        [&](std::string_view chunk) {
            received += chunk.size();
            return false;  // stop after the first piece, without error
        });
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(received, 5u);
}

TEST(HttpClientTest, StatusDecidesBeforeTheBodyLimit) {
    LoopbackServer server;
    HttpClient client;
    // For an answer that is not a success, the body is cut and not refused: what is kept is the
    // smallest of its length and the two limits.
    struct Case {
        std::string path;
        std::size_t maxBody;
        std::size_t maxErrorBody;
        int status;
        std::size_t kept;
        bool truncated;
    };
    // The first row keeps min(10000, 1024, 100) = 100 bytes and the second 50. The third has an
    // error limit too large to matter, so 1024 applies. In the fourth the body fits exactly and is
    // not marked as truncated. The last keeps 2 of the 5 bytes of "moved", so a redirect counts as
    // an error answer here.
    const std::vector<Case> cases{
        {"/big-error", 1024, 100, 500, 100, true},
        {"/big-error", 50, 100, 500, 50, true},
        {"/big-error", 1024, std::numeric_limits<std::size_t>::max(), 500, 1024, true},
        {"/big-error", 20000, 10000, 500, 10000, false},
        {"/redirect", 1024, 2, 302, 2, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.path + " " + std::to_string(item.maxBody) + " " + std::to_string(item.maxErrorBody));
        HttpResponse response = client.send(get(server.url(item.path)), item.maxBody, item.maxErrorBody);
        EXPECT_EQ(response.status, item.status);
        EXPECT_EQ(response.body.size(), item.kept);
        EXPECT_EQ(response.bodyTruncated, item.truncated);
    }
    // Cutting keeps the start of the body, so an error message that comes first survives.
    EXPECT_EQ(client.send(get(server.url("/big-error")), 1024, 100).body.substr(0, 16), R"({"error":"boom"})");
    // A successful answer over the limit still fails.
    EXPECT_EQ(failureOf([&] { client.send(get(server.url("/big")), 9999, 100); }), HttpError::Kind::bodyTooLarge);
}

TEST(HttpClientTest, RequestTimeOutReplacesTheSessionsForOneRequest) {
    LoopbackServer server;
    HttpClient client;  // a session that would wait 60 seconds
    HttpRequest request = get(server.url("/stall"));
    request.timeout = 300ms;
    // The callback keeps asking for more, so it is the silence after the first chunk that ends the
    // request, long before the server's own 20 seconds.
    EXPECT_EQ(failureOf([&] { client.stream(request, nullptr, [](std::string_view) { return true; }); }),
              HttpError::Kind::timedOut);
}

TEST(HttpClientTest, IdleStallHitsTheRequestTimeOut) {
    LoopbackServer server;
    HttpSessionConfiguration configuration;
    configuration.requestTimeout = 300ms;
    HttpClient client(configuration);
    std::string body;
    EXPECT_EQ(failureOf([&] {
                  client.stream(get(server.url("/stall")), nullptr, [&](std::string_view chunk) {
                      body.append(chunk);
                      return true;
                  });
              }),
              HttpError::Kind::timedOut);
    // What came before the stall has already been delivered when the time-out is thrown, so a
    // caller may hold part of a body.
    EXPECT_EQ(body, "first");
}

TEST(HttpClientTest, ClosedPortFailsToConnect) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket
    // never listens, and closing it leaves a port where a connection should be refused at once.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    int port = ntohs(address.sin_port);
    ::close(fd);  // nobody listens there now

    HttpClient client;
    EXPECT_EQ(failureOf([&] { client.send(get("http://127.0.0.1:" + std::to_string(port) + "/"), 10); }),
              HttpError::Kind::connectionFailed);
}

TEST(HttpClientTest, RefusesOtherSchemes) {
    HttpClient client;
    // The scheme is rejected as an invalid URL, before any question of whether the file can be
    // read.
    EXPECT_EQ(failureOf([&] { client.send(get("file:///etc/passwd"), 10); }), HttpError::Kind::invalidURL);
}

TEST(HttpClientTest, TaskCancellationStopsATransferMidBody) {
    LoopbackServer server;
    HttpClient client;
    // One promise tells the test that the body has begun, the other carries the outcome back from
    // the task. The route sends a single chunk before it stalls, so the first is set once; a
    // second set_value would throw.
    std::promise<void> firstChunk;
    std::promise<std::exception_ptr> outcome;
    Task work([&] {
        try {
            client.stream(get(server.url("/stall")), nullptr, [&](std::string_view) {
                firstChunk.set_value();
                return true;
            });
            outcome.set_value(nullptr);
        } catch (...) {
            outcome.set_value(std::current_exception());
        }
    });
    ASSERT_EQ(firstChunk.get_future().wait_for(10s), std::future_status::ready);
    // Cancelling after the first chunk makes sure that it hits a running transfer and not one that
    // has yet to start.
    work.cancel();
    auto result = outcome.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);  // safety net only
    // Cancelling the task gives a CancellationError, whereas cancelAll() on the client, tested
    // next, gives an HttpError of kind cancelled. Code that handles both must catch both types.
    EXPECT_THROW(std::rethrow_exception(result.get()), CancellationError);
}

TEST(HttpClientTest, CancelAllStopsEveryTransferOfTheClient) {
    LoopbackServer server;
    HttpClient client;
    std::promise<void> firstChunk;
    // The async policy is needed: a deferred call would not start until get(), and the wait for
    // the first chunk would run out.
    auto result = std::async(std::launch::async, [&] {
        return failureOf([&] {
            client.stream(get(server.url("/stall")), nullptr, [&](std::string_view) {
                firstChunk.set_value();
                return true;
            });
        });
    });
    ASSERT_EQ(firstChunk.get_future().wait_for(10s), std::future_status::ready);
    // Called from the test's thread while another thread is inside stream(), so it has to work
    // across threads.
    client.cancelAll();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), HttpError::Kind::cancelled);
}

TEST(HttpClientTest, AlreadyCancelledTaskSendsNothing) {
    LoopbackServer server;
    HttpClient client;
    std::stop_source stop;
    stop.request_stop();
    // Makes the stopped token the current one for the duration of the call, so send() sees a
    // cancelled task without a Task being made. The hit counter then shows that no request went
    // out.
    task::withStopToken(stop.get_token(),
                        [&] { EXPECT_THROW(client.send(get(server.url("/target")), 10), CancellationError); });
    EXPECT_EQ(server.targetHits, 0);
}

TEST(HttpClientTest, StreamsARequestBodyFromAFile) {
    LoopbackServer server;
    HttpClient client;
    test::TemporaryDirectory directory;
    std::string content;
    // Counting numbers make each part of the body different, so a block lost, repeated or out of
    // place would show. The length, just over 3 MiB and not a round number, also makes the last
    // piece a partial one.
    for (int index = 0; content.size() < 3 * 1024 * 1024 + 17; ++index) content += std::to_string(index) + ",";
    test::writeFile(directory / "body.bin", content);
    // release() hands the descriptor over, so the test closes it itself at the end. The client
    // only borrows it and must leave it open, as three requests use it in turn.
    int fd = safe_file::openAt(AT_FDCWD, (directory / "body.bin").string(), O_RDONLY).release();
    ::lseek(fd, 10, SEEK_SET);

    HttpRequest post = get(server.url("/echo"));
    post.method = "POST";
    post.bodyFile = HttpFileBody{fd, content.size()};
    // The file's offset was moved to 10 beforehand, yet the echoed body starts at byte 0.
    EXPECT_EQ(client.send(post, 8 * 1024 * 1024).body, "POST:" + content);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);  // read by position, the offset left alone

    post.bodyFile = HttpFileBody{fd, 5};
    // The size given decides how much is sent, not the file's length: 5 bytes give "0,1,2".
    EXPECT_EQ(client.send(post, 1024).body, "POST:" + content.substr(0, 5));

    // A file shorter than announced fails rather than leaving the peer waiting.
    post.bodyFile = HttpFileBody{fd, content.size() + 100};
    EXPECT_EQ(failureOf([&] { client.send(post, 8 * 1024 * 1024); }), HttpError::Kind::bodyFileUnreadable);
    ::close(fd);
}

TEST(HttpClientTest, AReplyThatIsNotHttpIsToldApart) {
    // The replies fail in different ways: a line that is no status line, text that merely mentions
    // HTTP, and a proper version followed by a status that is not a number.
    for (const std::string reply : {"garbage\r\n\r\n", "{\"an\":\"HTTP/0.9 body\"}", "HTTP/1.1 abc\r\n\r\n"}) {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Listening starts before the thread and the client do, so the connection can wait in the
        // queue even if accept comes later.
        ASSERT_EQ(::listen(listener, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        std::thread peer([&] {
            int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0) return;
            // The request is read before the reply is written, because closing a socket with
            // unread input can reset the connection and lose the reply.
            char buffer[4096];
            (void)::read(connection, buffer, sizeof buffer);
            (void)::write(connection, reply.data(), reply.size());
            ::close(connection);
        });
        HttpClient client;
        EXPECT_EQ(failureOf([&] {
                      client.send(get("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"), 100);
                  }),
                  HttpError::Kind::notHttp)
            << reply;
        // Joined before the listener is closed and the loop's variables go, since the thread uses
        // them by reference.
        peer.join();
        ::close(listener);
    }
}

}  // namespace
}  // namespace tessal

namespace tessal {
namespace {

// The name below is reserved and never resolves: only the pinned address can be reached.
TEST(HttpClientTest, PinnedAddressesReplaceResolution) {
    LoopbackServer server;
    HttpClient client;
    // The port still comes from the URL; the pinned address replaces just the lookup of the host
    // name.
    HttpRequest request = get("http://pinned.invalid:" + std::to_string(server.port) + "/hello");
    request.pinnedAddresses = {"127.0.0.1"};
    request.headers = {{"X-Name", "pinned"}};
    EXPECT_EQ(client.send(request, 1024).body, "hello pinned");
}

TEST(HttpClientTest, HttpsOnlyRefusesPlainHttp) {
    LoopbackServer server;
    HttpClient client;
    HttpRequest request = get(server.url("/hello"));
    // The same address answers other tests with a 200, so the refusal comes from this flag alone,
    // and it has the same kind as an unsupported scheme.
    request.httpsOnly = true;
    EXPECT_EQ(failureOf([&] { client.send(request, 1024); }), HttpError::Kind::invalidURL);
}

}  // namespace
}  // namespace tessal
