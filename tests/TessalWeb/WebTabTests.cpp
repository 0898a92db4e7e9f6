#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "Platform/Subprocess.h"
#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Web/TessalWebTabProfile.h"
#include "Tessal/Web/TessalWebTabRequestInterceptor.h"
#include "TessalApp/Browser/TessalWebTabGrants.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserModel.h"
#include "WebTabFixture.h"

namespace tessal::test {
namespace {

constexpr int pageTimeout = 30000;

TEST(WebTabInterceptor, BlocksThisMachineAndPrivateNetworksForPublicPages) {
    struct Case {
        const char* target;
        const char* firstParty;
        const char* initiator;
        bool blocked;
    };
    const std::vector<Case> cases = {
        {"http://127.0.0.1:11434/api/pull", "https://site.example/", "", true},
        {"http://localhost:8080/", "https://site.example/", "", true},
        {"http://app.localhost/", "https://site.example/", "", true},
        {"http://10.1.2.3/", "https://site.example/", "", true},
        {"http://192.168.1.1/", "https://site.example/", "", true},
        {"http://169.254.169.254/latest", "https://site.example/", "", true},
        {"http://[::1]:11434/", "https://site.example/", "", true},
        {"http://[fe80::1]/", "https://93.184.216.34/", "", true},
        // A public page sending the tab itself to this machine.
        {"http://127.0.0.1:11434/", "http://127.0.0.1:11434/", "https://site.example", true},
        // Public targets, and pages the user opened on this machine or network.
        {"https://cdn.example/app.js", "https://site.example/", "https://site.example", false},
        {"http://127.0.0.1:8080/data", "http://127.0.0.1:8080/", "http://127.0.0.1:8080", false},
        {"http://192.168.1.1/status", "http://192.168.1.1/", "", false},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/", "", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TessalWebTabRequestInterceptor::blocks(QUrl(QString::fromUtf8(row.target)),
                                                         QUrl(QString::fromUtf8(row.firstParty)),
                                                         QUrl(QString::fromUtf8(row.initiator))),
                  row.blocked)
            << row.target << " from " << row.firstParty;
}

TEST(WebTabInterceptor, GrantsANameOnlyToPagesTheUserOpened) {
    TessalWebTabGrants grants;
    struct Case {
        const char* target;
        const char* firstParty;
        const char* initiator;
        bool userNavigation;
        bool redirect;
        bool blocked;
        bool granted;  // the proxy may connect the target's host to a local address after it
    };
    const std::vector<Case> cases = {
        // The user opens a site on the network by name; its page reaches another host there.
        {"http://router.lan/", "http://router.lan/", "", true, false, false, true},
        {"http://nas.lan/status", "http://router.lan/", "http://router.lan", false, false, false, true},
        // A public page asks for those names, or sends the tab there: neither is granted.
        {"http://router.lan/reboot", "https://site.example/", "https://site.example", false, false, true, true},
        {"https://nas.lan/", "https://site.example/", "", false, false, true, true},
        {"http://camera.lan/", "http://camera.lan/", "https://site.example", false, false, false, false},
        // A redirect grants nothing.
        {"http://printer.lan/", "http://printer.lan/", "", true, true, false, false},
        // A granted name not yet connected to is no local site: its page, from the cache,
        // grants nothing.
        {"https://news.example/", "https://news.example/", "", true, false, false, true},
        {"http://fridge.lan/", "https://news.example/", "https://news.example", false, false, false, false},
    };
    for (const auto& row : cases) {
        const QUrl target(QString::fromUtf8(row.target));
        EXPECT_EQ(TessalWebTabRequestInterceptor::blocks(target, QUrl(QString::fromUtf8(row.firstParty)),
                                                         QUrl(QString::fromUtf8(row.initiator)), &grants,
                                                         row.userNavigation, row.redirect),
                  row.blocked)
            << row.target << " from " << row.firstParty;
        // The proxy's answer when the name is found on this machine or its network.
        const std::string host = target.host().toStdString();
        EXPECT_EQ(!grants.admitsPublicRequest(host), row.granted) << row.target;
        if (host.ends_with(".lan") && row.granted) EXPECT_TRUE(grants.admitsConnection(host, true)) << row.target;
    }
    EXPECT_TRUE(grants.isLocalSite("router.lan"));
    EXPECT_FALSE(grants.isLocalSite("news.example"));
    // Found public, the name is open to public pages again.
    EXPECT_TRUE(grants.admitsConnection("news.example", false));
    EXPECT_TRUE(grants.admitsPublicRequest("news.example"));
    EXPECT_FALSE(TessalWebTabRequestInterceptor::blocks(QUrl(QStringLiteral("https://news.example/a.js")),
                                                        QUrl(QStringLiteral("https://site.example/")), QUrl(),
                                                        &grants));
}

TEST(WebTabRuntime, TheTabProfileIsNamedPersistentAndPrivate) {
    auto* runtime = TessalWebTabRuntime::current();
    ASSERT_NE(runtime, nullptr);
    QQuickWebEngineProfile* profile = web_tab_profile::of(runtime);
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->isOffTheRecord());
    EXPECT_EQ(profile->storageName(), QStringLiteral("WebTabs"));
    const auto folder = TessalWebTabRuntime::profileDirectory();
    EXPECT_EQ(profile->persistentStoragePath().toStdString(), folder.string());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700);
}

// One website tab on the loopback site, its pages served from a table.
class WebTab : public ::testing::Test {
protected:
    struct Page {
        std::string body;
        std::string type = "text/html";
        httplib::Headers headers;
    };

    void SetUp() override {
        webTabSite().clearRequests();
        webTabSite().respond([this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            const auto found = pages.find(request.path);
            if (found == pages.end()) {
                response.status = 404;
                return;
            }
            for (const auto& [name, value] : found->second.headers) response.set_header(name, value);
            response.set_content(found->second.body, found->second.type);
        });
    }
    void TearDown() override { webTabSite().respond(nullptr); }

    void serve(const std::string& path, Page page) {
        std::lock_guard lock(mutex);
        pages[path] = std::move(page);
    }
    static std::string html(const std::string& title, const std::string& body) {
        return "<!doctype html><html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
    }
    int requestsFor(const std::string& path) const {
        int count = 0;
        for (const auto& request : webTabSite().requests()) count += request.path == path;
        return count;
    }

    // Opens a website tab on `url`, as the tabs presentation does.
    TessalWorkspaceBrowserModel& open(const std::string& url) {
        browser = std::make_unique<TessalWorkspaceBrowserModel>(url, nullptr);
        tab = views.load(QStringLiteral("qrc:/Tessal/qml/Workspace/WorkspaceWebTab.qml"),
                         {{QStringLiteral("browser"), QVariant::fromValue<QObject*>(browser.get())},
                          {QStringLiteral("tabID"), QStringLiteral("tab")}});
        EXPECT_NE(tab, nullptr);
        if (tab) ViewHarness::render(*tab->window());
        return *browser;
    }
    bool settled() const { return browser->phase() != TessalWorkspaceBrowserPhase::loading; }
    QObject* webView() const { return findNamed(tab, QStringLiteral("browserWebView")); }

    std::mutex mutex;
    std::map<std::string, Page> pages;
    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    std::unique_ptr<TessalWorkspaceBrowserModel> browser;
    QQuickItem* tab = nullptr;
};

TEST_F(WebTab, ThePageLoadsOnceAndItsEventsReachTheModel) {
    // The http frame is refused without a word.
    serve("/", {html("Fixture page", "<p>Hello</p><iframe src=\"http://site.example.test/frame\"></iframe>")});
    auto& model = open(siteURL("/"));
    const Uuid requestID = model.request()->id;
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
    EXPECT_EQ(model.generationID(), requestID);
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.displayTitle(), "Fixture page");
    EXPECT_EQ(model.address(), siteURL("/"));
    EXPECT_FALSE(model.errorMessage());
    // Redrawing the tab applies nothing again.
    for (int i = 0; i < 5; ++i) emit model.requestChanged();
    processEventsFor(200);
    EXPECT_EQ(requestsFor("/"), 1);
}

TEST_F(WebTab, APublicPagesScriptsCannotReachThisMachine) {
    LoopbackListener listener;
    const std::string port = std::to_string(listener.port());
    serve("/ping", {"pong", "text/plain"});
    serve("/probe", {html("Probe",
                          "<script>"
                          "const probe = (url) => fetch(url, {method: 'POST', mode: 'no-cors', body: 'x'})"
                          "  .catch(() => 0);"
                          "Promise.all([probe('http://127.0.0.1:" +
                              port + "/api/pull'), probe('http://localhost:" + port +
                              "/t')])"
                              "  .then(() => fetch('/ping')).then(() => { document.title = 'probed' });"
                              "</script>")});
    auto& model = open(siteURL("/probe"));
    ASSERT_TRUE(processEventsUntil([&] { return model.displayTitle() == "probed"; }, pageTimeout));
    EXPECT_EQ(requestsFor("/ping"), 1);
    EXPECT_EQ(listener.connections(), 0);
}

// A plain web server on this machine, not public, at local.example.test: it answers every
// request with one page and counts the connections made to it.
class LocalSite : public QObject {
public:
    LocalSite() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    // A TLS handshake, which this plain server cannot answer, ends at once.
                    if (request.startsWith('\x16')) return socket->disconnectFromHost();
                    if (!request.contains("\r\n\r\n")) return;
                    const QByteArray body = "<!doctype html><title>Local site</title><p>Router</p>";
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress(QString::fromLatin1(localSiteAddress)), 0));
    }
    std::string port() const { return std::to_string(server_.serverPort()); }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    int connections_ = 0;
};

TEST_F(WebTab, APublicPageCannotReachThisMachineThroughANameButTheUserCan) {
    LocalSite local;
    const std::string origin = "local.example.test:" + local.port();
    serve("/ping", {"pong", "text/plain"});
    // Every scheme the engine speaks, a form post, an image, a socket and a preconnection.
    serve("/names",
          {html("Names", "<link rel=\"preconnect\" href=\"http://" + origin +
                             "\">"
                             "<script>"
                             "const probe = (url) => fetch(url, {method: 'POST', mode: 'no-cors', body: 'x',"
                             "  headers: {'Content-Type': 'text/plain'}}).catch(() => 0);"
                             "const socket = (url) => new Promise((done) => { try { const s = new WebSocket(url);"
                             "  s.onerror = s.onclose = s.onopen = () => done(0); } catch (e) { done(0); } });"
                             "const image = (url) => new Promise((done) => { const i = new Image();"
                             "  i.onload = i.onerror = () => done(0); i.src = url; });"
                             "Promise.all([probe('http://" +
                             origin + "/api'), probe('https://" + origin +
                             "/api'),"
                             "  image('http://" +
                             origin + "/i.png'), image('https://" + origin +
                             "/i.png'),"
                             "  socket('ws://" +
                             origin + "/s'), socket('wss://" + origin +
                             "/s')])"
                             "  .then(() => fetch('/ping')).then(() => { document.title = 'probed' });"
                             "</script>")});
    auto& model = open(siteURL("/names"));
    ASSERT_TRUE(processEventsUntil([&] { return model.displayTitle() == "probed"; }, pageTimeout));
    EXPECT_EQ(requestsFor("/ping"), 1);
    EXPECT_EQ(local.connections(), 0);
    // The site the user opens there is theirs to reach.
    auto& opened = open("http://" + origin + "/");
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(opened.displayTitle(), "Local site");
    EXPECT_GE(local.connections(), 1);
}

TEST_F(WebTab, AWindowOpenedWithoutAGestureOpensNothing) {
    serve("/after", {"ok", "text/plain"});
    serve("/popups", {html("Popups",
                           "<script>"
                           "const opened = window.open('https://site.example.test/popup');"
                           "fetch('/after').then(() => { document.title = opened ? 'opened' : 'refused' });"
                           "</script>")});
    auto& model = open(siteURL("/popups"));
    QSignalSpy links(&model, &TessalWorkspaceBrowserModel::openLinkRequested);
    ASSERT_TRUE(processEventsUntil([&] { return model.displayTitle() == "refused"; }, pageTimeout))
        << model.displayTitle();
    EXPECT_EQ(links.count(), 0);
    EXPECT_EQ(requestsFor("/popup"), 0);
}

TEST_F(WebTab, ANavigationThePolicyRefusesIsNotLoaded) {
    serve("/secret", {html("Secret", "")});
    serve("/leave", {html("Leave",
                          "<script>setTimeout(() => { location.href = "
                          "'https://user:password@site.example.test/secret' }, 0)</script>")});
    auto& model = open(siteURL("/leave"));
    ASSERT_TRUE(processEventsUntil([&] { return model.errorMessage().has_value(); }, pageTimeout));
    EXPECT_EQ(*model.errorMessage(),
              "Enter a website address or search query. Only http and https websites are supported.");
    processEventsFor(300);
    EXPECT_EQ(requestsFor("/secret"), 0);
    EXPECT_EQ(webView()->property("url").toUrl(), QUrl(QString::fromStdString(siteURL("/leave"))));
}

TEST_F(WebTab, ALinkThePageFollowsStartsANewGeneration) {
    serve("/b", {html("Second", "")});
    serve("/a", {html("First",
                      "<script>addEventListener('load', () => setTimeout(() => { location.href = '/b' }, "
                      "0))</script>")});
    auto& model = open(siteURL("/a"));
    const Uuid requestID = model.request()->id;
    ASSERT_TRUE(processEventsUntil([&] { return model.displayTitle() == "Second" && settled(); }, pageTimeout));
    EXPECT_NE(model.generationID(), requestID);
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
    EXPECT_EQ(model.address(), siteURL("/b"));
}

TEST_F(WebTab, AnUnknownHostFailsAndRetryLoadsAgain) {
    auto& model = open("https://missing.example.test/");
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    ASSERT_TRUE(model.errorMessage());
    // In the application's words, never the engine's error name.
    EXPECT_EQ(*model.errorMessage(),
              "The website could not be reached. Check your internet connection or try again later.");
    // The browser view shows the message as plain text, with Retry.
    QObject* panel = findNamed(tab, QStringLiteral("browserErrorPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->property("visible").toBool());
    QObject* message = findNamed(tab, QStringLiteral("browserErrorMessage"));
    EXPECT_EQ(message->property("text").toString().toStdString(), *model.errorMessage());
    QObject* retry = findNamed(tab, QStringLiteral("browserRetry"));
    EXPECT_EQ(accessibleText(retry, QAccessible::Name), QStringLiteral("Retry"));
    QMetaObject::invokeMethod(retry, "clicked");
    EXPECT_FALSE(panel->property("visible").toBool());
    EXPECT_TRUE(findNamed(tab, QStringLiteral("browserLoadingBadge"))->property("visible").toBool());
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_TRUE(model.errorMessage());
}

TEST_F(WebTab, AReloadDuringALoadIgnoresTheOldFinish) {
    // The second request for the page hangs until the test lets it go; the others answer.
    std::mutex gate;
    std::condition_variable opened;
    bool released = false;
    std::atomic<int> hits{0};
    webTabSite().respond([&](const httplib::Request& request, httplib::Response& response) {
        if (request.path != "/page") {
            response.status = 404;
            return;
        }
        const int hit = ++hits;
        if (hit == 2) {
            std::unique_lock lock(gate);
            opened.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        }
        response.set_content(html("Answer " + std::to_string(hit), ""), "text/html");
    });
    const auto release = [&] {
        std::lock_guard lock(gate);
        released = true;
        opened.notify_all();
    };
    struct Release {
        std::function<void()> run;
        ~Release() { run(); }
    } releaseAtEnd{release};

    auto& model = open(siteURL("/page"));
    ASSERT_TRUE(processEventsUntil([&] { return settled() && model.displayTitle() == "Answer 1"; }, pageTimeout));
    model.reload();
    ASSERT_TRUE(processEventsUntil([&] { return hits == 2; }, pageTimeout));
    EXPECT_TRUE(model.isLoading());
    model.reload();
    const Uuid newest = model.request()->id;
    ASSERT_TRUE(processEventsUntil([&] { return settled() && model.displayTitle() == "Answer 3"; }, pageTimeout));
    EXPECT_EQ(model.generationID(), newest);
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);

    // The superseded load's answer arrives at last and changes nothing.
    QSignalSpy changes(&model, &TessalWorkspaceBrowserModel::changed);
    release();
    processEventsFor(500);
    EXPECT_EQ(model.generationID(), newest);
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
    EXPECT_EQ(model.displayTitle(), "Answer 3");
    EXPECT_FALSE(model.isLoading());
    EXPECT_FALSE(model.errorMessage());
}

TEST_F(WebTab, AHiddenTabsLoadFinishesAndShowingItAgainLoadsNothing) {
    serve("/later", {html("Loaded while hidden", "")});
    auto& model = open(siteURL("/later"));
    // Unselected, as the tab content hides a website layer.
    tab->setVisible(false);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
    EXPECT_EQ(model.displayTitle(), "Loaded while hidden");
    tab->setVisible(true);
    ViewHarness::render(*tab->window());
    processEventsFor(300);
    EXPECT_EQ(requestsFor("/later"), 1);
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
}

TEST_F(WebTab, AClickedNewWindowLinkOpensOneTabAndThePageStays) {
    serve("/elsewhere", {html("Elsewhere", "")});
    // One link covers the page, so a click anywhere is on it.
    serve("/links", {html("Links",
                          "<a id=l target=_blank href='https://other.example.test/elsewhere' "
                          "style='position:fixed;left:0;top:0;width:100%;height:100%;display:block'>Open</a>")});
    auto& model = open(siteURL("/links"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    QSignalSpy links(&model, &TessalWorkspaceBrowserModel::openLinkRequested);
    auto* window = tab->window();
    const QPoint centre = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
    // On a loaded machine the page's renderer may take no input until after its first
    // frames: the click is repeated, two seconds apart, until the link asks for its tab.
    int clicks = 0;
    for (int waited = 0; links.count() == 0 && waited < pageTimeout; waited += 2000) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
        ++clicks;
        processEventsUntil([&] { return links.count() > 0; }, 2000);
    }
    ASSERT_GT(links.count(), 0);
    processEventsFor(300);
    // One tab per click that reached the page, never more.
    ASSERT_LE(links.count(), clicks);
    for (const auto& link : links)
        EXPECT_EQ(link.first().toString(), QStringLiteral("https://other.example.test/elsewhere"));
    EXPECT_EQ(model.address(), siteURL("/links"));
    EXPECT_EQ(requestsFor("/elsewhere"), 0) << "the engine opened a window of its own";
}

TEST_F(WebTab, AnAttachmentGivesTheDownloadTextAndNoFile) {
    serve("/report.bin", {std::string(4096, 'x'),
                          "application/octet-stream",
                          {{"Content-Disposition", "attachment; filename=\"report.bin\""}}});
    auto& model = open(siteURL("/report.bin"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    ASSERT_TRUE(model.errorMessage());
    EXPECT_EQ(*model.errorMessage(),
              "Downloads are not supported in this browser. Open the website in your default "
              "browser to download.");
    processEventsFor(300);
    const QString downloads = web_tab_profile::of(TessalWebTabRuntime::current())->downloadPath();
    EXPECT_FALSE(QFileInfo::exists(downloads + QStringLiteral("/report.bin")));
}

// One run of the restart test below, in a process of its own over the kept home: "set"
// takes a cookie from the site, "read" prints the cookie the site was sent.
TEST_F(WebTab, RestartStep) {
    const char* step = std::getenv("TESSAL_TEST_COOKIE_STEP");
    if (!step) GTEST_SKIP() << "a step of WebTabRestart.ACookieOutlivesARestart";
    serve("/set", {html("Set", ""), "text/html", {{"Set-Cookie", "kept=yes; Max-Age=86400; Secure; Path=/"}}});
    serve("/read", {html("Read", "")});
    auto& model = open(siteURL(std::string_view(step) == "set" ? "/set" : "/read"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
    if (std::string_view(step) == "read")
        for (const auto& request : webTabSite().requests())
            if (request.path == "/read") std::printf("cookie sent: [%s]\n", request.header("Cookie").c_str());
}

TEST(WebTabRestart, ACookieOutlivesARestart) {
    if (std::getenv("TESSAL_TEST_COOKIE_STEP")) GTEST_SKIP();
    TemporaryDirectory home;
    const auto run = [&](const std::string& step) {
        SubprocessOptions options;
        options.executable = std::filesystem::read_symlink("/proc/self/exe").string();
        options.arguments = {"--gtest_filter=WebTab.RestartStep"};
        std::vector<std::string> environment;
        // Each run points the site's names at its own site.
        for (char** entry = environ; *entry; ++entry)
            if (!std::string_view(*entry).starts_with("QTWEBENGINE_CHROMIUM_FLAGS=")) environment.emplace_back(*entry);
        environment.push_back("TESSAL_TEST_WEB_HOME=" + home.path().string());
        environment.push_back("TESSAL_TEST_COOKIE_STEP=" + step);
        options.environment = environment;
        CaptureOptions capture;
        capture.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
        return Subprocess::run(options, capture);
    };
    const auto set = run("set");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const auto read = run("read");
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_NE(read.output.find("cookie sent: [kept=yes]"), std::string::npos) << read.output;
}

}  // namespace
}  // namespace tessal::test
