/*
 * Runs TessalWorkspaceBrowserReader with a real headless browser against a loopback HTTPS server
 * and checks what a read yields: text, links, an error sentence or drawn frames. The fixture
 * resolves the test host names to that server, admits its address alone and accepts its
 * certificate by key hash, so the pages need no outside network. Two extra sockets show whether a
 * page's script reached other loopback ports. The tests are skipped where the browser or the
 * server cannot run. Processes are counted through /proc once the reader is gone.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "Platform/Error.h"
#include "Platform/OneShotGate.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReader.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal::test {
namespace {

// The processes below this one: the reader's browser must leave none behind.
int descendants() {
    std::map<int, int> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name may hold spaces and parentheses of its own, so the fields are found
        // from the last one. In "12 (a) b) S 7", close + 2 lands on S, which gives state S and
        // parent 7.
        const auto close = line.rfind(')');
        // A process that ended after the directory was listed yields an empty line and is passed
        // over.
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        // A process in state Z has already ended and only waits to be reaped, so it does not count
        // as left behind.
        if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &parent) == 2 && state != 'Z')
            parents[std::stoi(name)] = parent;
    }
    std::set<int> below = {static_cast<int>(::getpid())};
    // The map is ordered by pid, and a child can have a lower pid than its parent, so one pass may
    // not be enough. If 5 is a child of 9 and 9 a child of this process, the first pass adds 9 and
    // the second adds 5; a pass that adds nothing ends the loop.
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [pid, parent] : parents)
            if (below.contains(parent) && below.insert(pid).second) grew = true;
    }
    // The set was seeded with this process, which is not its own descendant.
    return static_cast<int>(below.size()) - 1;
}

bool waitForNoDescendants() {
    // Helpers may exit a little later than their browser, so they get 200 tries 50 ms apart, about
    // ten seconds.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (descendants() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Extracts the certificate's public key, encodes it as DER, hashes it with SHA-256 and writes the
// hash in base64, the form Chromium's SPKI list switch takes. The -A option keeps openssl from
// breaking the line, as a line break would end up in the browser argument.
std::string spkiHash(const std::string& certificate) {
    const std::string command = "openssl x509 -in '" + certificate +
                                "' -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | "
                                "openssl base64 -A";
    std::string hash;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) hash += buffer;
        ::pclose(pipe);
    }
    return hash;
}

// A loopback port of its own that tells whether anything reached it: a connection to a
// stream socket, a datagram to a datagram socket.
class Listener {
public:
    explicit Listener(int type = SOCK_STREAM) {
        fd_ = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        // The zeroed address asks for port 0, so the kernel picks a free port and getsockname()
        // reads it back. Tests running side by side therefore do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // A datagram socket can receive as soon as it is bound; only a stream socket has to
        // listen.
        if (type == SOCK_STREAM) ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return port_; }
    bool reached() const {
        // A zero timeout makes this a glance, not a wait. Nothing is accepted or read, so an
        // arrival stays pending and later calls see it too.
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class BrowserReader : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        if (!TessalWorkspaceBrowserReader::executable()) GTEST_SKIP() << "chromium-headless-shell is not installed";
        if (!site.isRunning()) GTEST_SKIP() << site.problem();
        ::setenv("TESSAL_TEST_ALLOW_NO_SANDBOX", "1", 1);
        site.respond(
            [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); });
    }
    // Lets a handler that is still holding /slow return at its next check, before the fixture's
    // members are destroyed.
    void TearDown() override { released = true; }

    // Runs while the test thread is blocked in read(), hence the atomic released. The path alone
    // picks the answer, whichever host was asked for, and a path not listed gets 404.
    void serve(const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        const std::string& path = request.path;
        const auto html = [&](const std::string& body) { response.set_content(body, "text/html"); };
        if (path == "/article")
            html(
                "<title>Article</title><nav>Menu</nav><main>The article's words. <a href='/next'>Next</a> "
                "<a href='https://other.test/x'>Away</a></main>");
        else if (path == "/late")
            html(
                "<title>Late</title><body><script>setTimeout(() => { document.body.innerText = 'Written by "
                "script'; }, 300);</script></body>");
        else if (path == "/changing")
            html(
                "<title>Ticker</title><body><p id=t>0</p><script>let n = 0; setInterval(() => { "
                "document.getElementById('t').innerText = String(++n); }, 60);</script></body>");
        else if (path == "/missing") {
            // The body has readable text on purpose: the status must win over it, so that the read
            // ends in an error and not in a page.
            response.status = 404;
            html("<title>Not found</title><main>Nothing here</main>");
        } else if (path == "/challenge") {
            response.status = 403;
            // This answer must give the human verification sentence and not one that names the 403
            // status.
            response.set_header("cf-mitigated", "Challenge");
            html("<title>Just a moment...</title>");
        } else if (path == "/paper.pdf")
            response.set_content("%PDF-1.4", "application/pdf");
        else if (path == "/attachment") {
            // The content type is still text/html, so the disposition is the one thing that makes
            // this a download.
            response.set_header("Content-Disposition", "attachment; filename=a.html");
            html("<main>download me</main>");
        } else if (path == "/private") {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"x\"");
            html("no");
        } else if (path == "/moved") {
            response.status = 302;
            response.set_header("Location", "https://other.test/target");
        } else if (path == "/target")
            html("<title>Target on " + host + "</title><main>Redirected here</main>");
        else if (path == "/inside") {
            response.status = 302;
            response.set_header("Location", "https://inside.test/");
        } else if (path == "/hostile")
            html(
                "<title>Hostile</title><main>Still readable</main><form id=f method=post action='/posted'>"
                "<input name=a value=b></form><iframe src='http://site.test/frame'></iframe><script>"
                "window.open('https://site.test/popup'); document.getElementById('f').submit(); "
                "fetch('http://127.0.0.1:" +
                std::to_string(listener.port()) +
                "/probe', {method: 'POST', body: "
                "'x', mode: 'no-cors'}).catch(() => {}); new Image().src = 'https://127.0.0.1:" +
                std::to_string(listener.port()) + "/img';</script>");
        else if (path == "/peer") {
            // Peer connections with STUN and TURN servers on loopback, in the page and in a
            // blank frame it makes; the page writes what it saw.
            const std::string server = "127.0.0.1:" + std::to_string(datagrams.port());
            // offer() answers 'none' when a window has neither constructor, once for the page and
            // once for the frame. The last step uses the bare name, which throws a ReferenceError
            // when it is not defined. If the script never finished, the text would still be
            // "waiting".
            html(
                "<title>Peer</title><main id=m>waiting</main><script>"
                "const servers = [{urls: 'stun:" +
                server + "'}, {urls: 'turn:" + server +
                "?transport=udp', username: 'u', credential: 'c'}];"
                "const offer = async (w) => { const Made = w.RTCPeerConnection || w.webkitRTCPeerConnection;"
                "  if (!Made) return 'none';"
                "  const connection = new Made({iceServers: servers}); connection.createDataChannel('d');"
                "  await connection.setLocalDescription(await connection.createOffer()); return 'offered'; };"
                "(async () => { const frame = document.createElement('iframe'); document.body.appendChild(frame);"
                "  const seen = [];"
                "  for (const w of [window, frame.contentWindow]) seen.push(await offer(w).catch((e) => e.name));"
                "  try { new RTCPeerConnection(); seen.push('made'); } catch (e) { seen.push(e.name); }"
                "  document.getElementById('m').innerText = 'Peer connections: ' + seen.join(' '); })();"
                "</script>");
        } else if (path == "/slow") {
            // Holds the answer for up to 1200 times 50 ms, a minute, and looks at released between
            // the naps.
            for (int i = 0; i < 1200 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            html("<main>slow</main>");
        } else
            response.status = 404;
    }

    TessalWorkspaceBrowserReader::Options options() {
        TessalWorkspaceBrowserReader::Options options;
        const std::string address = site.address();
        // Takes the place of name lookup: inside.test gets a private address, and an unknown host
        // throws as an unavailable site does.
        options.resolution.resolve = [address](const std::string& host) -> std::vector<std::string> {
            if (host == "inside.test") return {"10.1.2.3"};
            if (host == "site.test" || host == "other.test") return {address};
            throw TessalWebError(TessalWebError::Kind::unavailable);
        };
        options.resolution.isAllowed = [address](const std::string& candidate) { return candidate == address; };
        options.extraArguments = {"--ignore-certificate-errors-spki-list=" + spkiHash(site.certificatePath())};
        // Long enough for a browser to start and a page to settle on a heavily loaded
        // machine: only the time-limit test below, with a limit of its own, is meant to reach it.
        options.readTimeout = std::chrono::milliseconds(45'000);
        return options;
    }

    // Turns the reader's callback into a blocking call. The completion shares ownership of the
    // gate, so the gate lives until both sides are done with it.
    static TessalRenderedPageReader::Result read(TessalRenderedPageReader& reader, const std::string& url) {
        auto gate = std::make_shared<OneShotGate<TessalRenderedPageReader::Result>>();
        reader.start(url, [gate](TessalRenderedPageReader::Result result) { gate->resolve(std::move(result)); });
        return gate->wait({});
    }

    LoopbackHttpsServer site{{"site.test", "other.test"}};
    Listener listener;
    Listener datagrams{SOCK_DGRAM};
    std::atomic<bool> released{false};
};

TEST_F(BrowserReader, ReadsWhatAPersonSeesAndRefusesWhatIsNoDocument) {
    struct Case {
        std::string url;
        std::string expected;  // the page's text, or the error's sentence
        bool isPage;
    };
    const std::vector<Case> cases = {
        {"https://site.test/article", "The article's words. Next Away", true},
        {"https://site.test/late", "Written by script", true},
        {"https://site.test/moved", "Redirected here", true},
        {"https://site.test/hostile", "Still readable", true},
        // As a browser without WebRTC, in every frame: the standard error for a page that asks.
        {"https://site.test/peer", "Peer connections: none none ReferenceError", true},
        {"https://site.test/missing", "Could not load this website: 404 not found", false},
        {"https://site.test/challenge", "This website requires human verification before it can be read.", false},
        {"https://site.test/paper.pdf", "This website did not return readable web text.", false},
        {"https://site.test/attachment", "This website did not return readable web text.", false},
        {"https://site.test/private", "The website requires signing in before it can be read.", false},
        {"https://site.test/inside", "Web access requires a public HTTPS website without credentials or a custom port.",
         false},
        {"http://site.test/article", "Web access requires a public HTTPS website without credentials or a custom port.",
         false},
    };
    // One reader serves the whole table, so each row after a refused or failed one also shows that
    // the reader is still usable.
    TessalWorkspaceBrowserReader reader(options());
    for (const auto& c : cases) {
        const auto result = read(reader, c.url);
        if (c.isPage) {
            // The streamed part is evaluated only when the assertion fails; with a page in the
            // variant, std::get for the error would throw.
            ASSERT_TRUE(std::holds_alternative<TessalWebPage>(result))
                << c.url << ": " << errorSentence(std::get<std::exception_ptr>(result));
            EXPECT_EQ(std::get<TessalWebPage>(result).text, c.expected) << c.url;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(result)) << c.url;
            EXPECT_EQ(errorSentence(std::get<std::exception_ptr>(result)), c.expected) << c.url;
        }
    }
    // Looked at after the whole table, when /hostile and /peer have both run; whatever they sent
    // would still be pending in the sockets.
    EXPECT_FALSE(listener.reached()) << "a read page's script reached a loopback service";
    EXPECT_FALSE(datagrams.reached()) << "a read page sent UDP to this machine";
    for (const auto& request : site.requests()) {
        EXPECT_NE(request.path, "/posted") << "a form was posted";
        EXPECT_NE(request.path, "/popup") << "a new window opened";
        EXPECT_NE(request.path, "/frame") << "a subframe came over http";
    }
}

TEST_F(BrowserReader, SettlesOnFiveEqualSamplesOrTakesTheTwelfth) {
    TessalWorkspaceBrowserReader reader(options());
    const auto article = read(reader, "https://site.test/article");
    ASSERT_TRUE(std::holds_alternative<TessalWebPage>(article));
    const auto& page = std::get<TessalWebPage>(article);
    EXPECT_EQ(page.source.title, "Article");
    // The article has two links. The relative /next is returned as an absolute address, and the
    // one to other.test is left out.
    EXPECT_EQ(page.links, std::vector<std::string>{"https://site.test/next"});

    const auto start = std::chrono::steady_clock::now();
    const auto ticker = read(reader, "https://site.test/changing");
    ASSERT_TRUE(std::holds_alternative<TessalWebPage>(ticker));
    // Twelve samples have eleven gaps of 250 ms, so at least 2750 ms must pass. The ticker changes
    // about every 60 ms, several times in each gap, so it does not give five equal samples.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(11 * 250))
        << "a page that keeps changing is taken at the twelfth sample";
}

TEST_F(BrowserReader, DrawsThePageItReadsWhileAViewListens) {
    TessalWorkspaceBrowserReader reader(options());
    const auto frames = reader.frames();
    ASSERT_TRUE(frames);
    // Atomic because the listener may be called on another thread than the one that reads the
    // count.
    std::atomic<int> offered{0};
    frames->setListener([&offered] { ++offered; });
    // The ticker repaints every 60 ms for three seconds: more frames than the browser
    // sends without an acknowledgement.
    ASSERT_TRUE(std::holds_alternative<TessalWebPage>(read(reader, "https://site.test/changing")));
    EXPECT_GE(offered.load(), 3);
    const auto last = frames->take();
    ASSERT_TRUE(last);
    // The frame carries its JPEG as base64 text. Decoding it shows that it is a real picture and
    // not merely some data.
    const QImage picture = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(last->data)), "JPEG");
    EXPECT_FALSE(picture.isNull());
    // offered is destroyed before frames and reader, so the listener that refers to it has to be
    // removed first.
    frames->setListener(nullptr);
}

TEST_F(BrowserReader, ANewerReadOrTheTimeLimitEndsARead) {
    auto settings = options();
    // Shorter than the minute /slow may hold its answer, so the limit ends the second read and not
    // the server.
    settings.readTimeout = std::chrono::milliseconds(20'000);
    {
        // The inner scope destroys the reader before the processes are counted; while it lives,
        // its browser would be counted as a descendant.
        TessalWorkspaceBrowserReader reader(settings);
        auto first = std::make_shared<OneShotGate<TessalRenderedPageReader::Result>>();
        // Started without waiting, so that the next read finds this one under way and replaces it.
        reader.start("https://site.test/slow", [first](auto result) { first->resolve(std::move(result)); });
        const auto second = read(reader, "https://site.test/slow");
        const auto superseded = first->wait({});
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(superseded));
        // The replaced read must end as a cancellation; a time-out here would mean it ran on
        // beside the second one.
        EXPECT_TRUE(isCancellation(std::get<std::exception_ptr>(superseded)));
        ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(second));
        EXPECT_EQ(errorSentence(std::get<std::exception_ptr>(second)), "The request timed out.");
        // Frees the handlers that still hold /slow before the server is asked for another page.
        released = true;
        const auto again = read(reader, "https://site.test/article");
        EXPECT_TRUE(std::holds_alternative<TessalWebPage>(again))
            << "the reader starts a new browser after a time-out: "
            << (std::holds_alternative<std::exception_ptr>(again) ? errorSentence(std::get<std::exception_ptr>(again))
                                                                  : "");
    }
    EXPECT_TRUE(waitForNoDescendants()) << "a browser process was left behind";
}

}  // namespace
}  // namespace tessal::test
