#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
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
#include "Tessal/Browser/TessalWebEngineDatagrams.h"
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
const std::string refusedWords = "This page cannot open addresses on this computer or its local network.";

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
    using Source = TessalWebTabRequestInterceptor::Source;
    TessalWebTabGrants grants;
    struct Case {
        const char* target;
        const char* firstParty;
        const char* initiator;
        Source source;
        bool blocked;
        bool granted;  // the proxy may connect the target's host and port to a local address after it
    };
    const std::vector<Case> cases = {
        // The user opens a site on the network by name; its page reaches another host there.
        {"http://router.lan/", "", "", Source::user, false, true},
        {"http://nas.lan/status", "http://router.lan/", "http://router.lan", Source::page, false, true},
        // A public page asks for those names, or sends the tab there: neither is granted.
        {"http://router.lan/reboot", "https://site.example/", "https://site.example", Source::page, true, true},
        {"https://nas.lan/", "https://site.example/", "", Source::page, true, true},
        {"http://camera.lan/", "http://camera.lan/", "https://site.example", Source::page, false, false},
        // A redirect hop keeps the page it came from: a public one's reaches no local
        // address and grants nothing.
        {"http://printer.lan/", "", "https://site.example/redir", Source::redirect, false, false},
        {"http://10.200.0.2/", "", "https://site.example/redir", Source::redirect, true, false},
        {"http://169.254.169.254/latest", "", "https://site.example/redir", Source::redirect, true, false},
        {"http://router.lan/reboot", "", "https://site.example/redir", Source::redirect, true, true},
        // The user's router sends the tab on within its host, or to another host there.
        {"http://router.lan:8080/login", "", "http://router.lan/", Source::redirect, false, true},
        {"http://fax.lan/", "", "http://router.lan/", Source::redirect, false, true},
        // A tab a public page opened, and a main frame nobody announced, are no user's.
        {"http://10.200.0.2/", "https://site.example/", "https://site.example/", Source::page, true, false},
        {"http://192.168.1.1/", "", "", Source::unknown, true, false},
        {"http://scanner.lan/", "", "", Source::unknown, false, false},
        // A granted name not yet connected to is no local site: its page, from the cache,
        // grants nothing.
        {"https://news.example/", "", "", Source::user, false, true},
        {"http://fridge.lan/", "https://news.example/", "https://news.example", Source::page, false, false},
    };
    for (const auto& row : cases) {
        const QUrl target(QString::fromUtf8(row.target));
        EXPECT_EQ(TessalWebTabRequestInterceptor::blocks(target, QUrl(QString::fromUtf8(row.firstParty)),
                                                         QUrl(QString::fromUtf8(row.initiator)), &grants, row.source),
                  row.blocked)
            << row.target << " from " << row.initiator;
        // The proxy's answer when the name is found on this machine or its network: a
        // refused request keeps it from a connection the engine opened for it already.
        const std::string host = target.host().toStdString();
        EXPECT_EQ(!grants.admitsPublicRequest(host), row.granted) << row.target;
        const int port = target.port(target.scheme() == QLatin1String("https") ? 443 : 80);
        if (host.ends_with(".lan") && row.granted)
            EXPECT_EQ(grants.admitsConnection(host, port, true), !row.blocked) << row.target;
    }
    EXPECT_TRUE(grants.isLocalSite("router.lan"));
    EXPECT_FALSE(grants.isLocalSite("news.example"));
    // Only the ports asked for: the router's other ports stay closed to the tabs.
    EXPECT_FALSE(grants.admitsConnection("router.lan", 8443, true));
    // Found public, the name is open to public pages again.
    EXPECT_TRUE(grants.admitsConnection("news.example", 443, false));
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

TEST(WebTabRuntime, TheEngineOpensNoConnectionAheadOfARequest) {
    // Connections the request check never sees, and the proxy cannot tell from a page's.
    const std::string flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    EXPECT_NE(flags.find("--proxy-server=socks5://127.0.0.1:"), std::string::npos) << flags;
    EXPECT_NE(flags.find("--disable-features=NavigationRequestPreconnect,EarlyHintsPreloadForNavigation"),
              std::string::npos)
        << flags;
}

// One website tab on the loopback site, its pages served from a table.
class WebTab : public ::testing::Test {
protected:
    struct Page {
        std::string body;
        std::string type = "text/html";
        httplib::Headers headers;
        int status = 200;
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
            response.status = found->second.status;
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

    // Opens a website tab on `url`, as the tabs presentation does: the user's own, or the
    // page `openedBy` asked for it.
    TessalWorkspaceBrowserModel& open(const std::string& url, const std::string& openedBy = {}) {
        browser = std::make_unique<TessalWorkspaceBrowserModel>(url, nullptr, nullptr, openedBy);
        tab = views.load(QStringLiteral("qrc:/Tessal/qml/Workspace/WorkspaceWebTab.qml"),
                         {{QStringLiteral("browser"), QVariant::fromValue<QObject*>(browser.get())},
                          {QStringLiteral("tabID"), QStringLiteral("tab")}});
        EXPECT_NE(tab, nullptr);
        if (tab) ViewHarness::render(*tab->window());
        return *browser;
    }
    bool settled() const { return browser->phase() != TessalWorkspaceBrowserPhase::loading; }
    // Clicks the middle of the page until it asks for a new tab. On a loaded machine the
    // page's renderer may take no input until after its first frames, so the click is
    // repeated, two seconds apart. Returns how many clicks it took.
    int clickUntilLinkRequested(QSignalSpy& links) {
        auto* window = tab->window();
        const QPoint centre = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint();
        int clicks = 0;
        for (int waited = 0; links.count() == 0 && waited < pageTimeout; waited += 2000) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
            ++clicks;
            processEventsUntil([&] { return links.count() > 0; }, 2000);
        }
        return clicks;
    }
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
    // Nothing marks a request that must not come: a turn gives a stray one its chance.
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

// A plain web server on this machine, not public, at local.example.test (or at `address`):
// it answers every request with one page (or with `redirectTo`) and counts the connections
// and requests made to it.
class LocalSite : public QObject {
public:
    explicit LocalSite(const char* address = localSiteAddress, QByteArray body = {}, QByteArray redirectTo = {})
        : body_(body.isEmpty() ? QByteArray("<!doctype html><title>Local site</title><p>Router</p>") : body),
          redirectTo_(std::move(redirectTo)) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // A TLS handshake, which this plain server cannot answer, ends at once.
                    if (request.startsWith('\x16')) return socket->disconnectFromHost();
                    if (!request.contains("\r\n\r\n")) return;
                    paths_.push_back(request.split(' ').value(1).toStdString());
                    if (!redirectTo_.isEmpty())
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " + redirectTo_ +
                                      "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
                    else
                        socket->write(
                            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                            "Content-Length: " +
                            QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress(QString::fromLatin1(address)), 0));
    }
    std::string port() const { return std::to_string(server_.serverPort()); }
    int connections() const { return connections_; }
    int requestsFor(const std::string& path) const {
        return static_cast<int>(std::count(paths_.begin(), paths_.end(), path));
    }

private:
    QByteArray body_;
    QByteArray redirectTo_;
    QTcpServer server_;
    int connections_ = 0;
    std::vector<std::string> paths_;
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

TEST_F(WebTab, ARedirectOfAPublicSiteCannotSendTheTabToThisMachine) {
    LocalSite local;
    const std::string port = local.port();
    const auto redirectTo = [&](const std::string& to) {
        serve("/redir", {"", "text/plain", {{"Location", to}}, 302});
        auto& model = open(siteURL("/redir"));
        EXPECT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout)) << to;
        EXPECT_NE(model.displayTitle(), "Local site") << to;
        // Refused in words, by name as by literal, and with no Retry that could not help.
        EXPECT_EQ(model.errorMessage().value_or(""), refusedWords) << to;
        EXPECT_FALSE(model.canRetry()) << to;
        EXPECT_FALSE(findNamed(tab, QStringLiteral("browserRetry"))->property("visible").toBool()) << to;
    };
    // What the user typed is public: its redirect hop is that site's, by name or literal.
    redirectTo("http://unopened.example.test:" + port + "/x");
    redirectTo("http://local.example.test:" + port + "/x");
    redirectTo("http://" + std::string(localSiteAddress) + ":" + port + "/x");
    EXPECT_EQ(local.connections(), 0);
    // The user opens it; a public site's redirect still does not reach it.
    auto& opened = open("http://local.example.test:" + port + "/");
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(opened.displayTitle(), "Local site");
    EXPECT_EQ(local.requestsFor("/"), 1);
    redirectTo("http://local.example.test:" + port + "/x");
    redirectTo("http://unopened.example.test:" + port + "/x");
    redirectTo("http://" + std::string(localSiteAddress) + ":" + port + "/x");
    EXPECT_EQ(local.requestsFor("/x"), 0);
}

TEST_F(WebTab, ATabAPublicPageOpensCannotReachThisMachine) {
    LocalSite local;
    const std::string target = "http://" + std::string(localSiteAddress) + ":" + local.port() + "/";
    // A tab a public page opens by name is refused in the same words as one by literal.
    const std::string byName = "http://unopened.example.test:" + local.port() + "/";
    auto& named = open(byName, siteURL("/lure"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(named.errorMessage().value_or(""), refusedWords);
    EXPECT_FALSE(named.canRetry());
    EXPECT_EQ(local.connections(), 0);
    // One link covers the page, so a click anywhere is on it.
    serve("/lure", {html("Lure", "<a target=_blank href='" + target +
                                     "' style='position:fixed;left:0;top:0;width:100%;height:100%;"
                                     "display:block'>Open</a>")});
    auto& model = open(siteURL("/lure"));
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    QSignalSpy links(&model, &TessalWorkspaceBrowserModel::openLinkRequested);
    clickUntilLinkRequested(links);
    ASSERT_GT(links.count(), 0);
    EXPECT_EQ(links.first().at(0).toString().toStdString(), target);
    const std::string openedBy = links.first().at(1).toString().toStdString();
    EXPECT_EQ(openedBy, siteURL("/lure"));
    // The new tab's load is the page's, as the tabs open it.
    open(target, openedBy);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_NE(browser->displayTitle(), "Local site");
    EXPECT_EQ(local.connections(), 0);
    EXPECT_EQ(browser->errorMessage().value_or(""), refusedWords);
    EXPECT_FALSE(browser->canRetry());
    // Typed by the user, the same address loads.
    auto& typed = open(target);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(typed.displayTitle(), "Local site");
}

TEST_F(WebTab, APublicPageOpensNoConnectionToASiteTheUserOpenedOrItsOtherPorts) {
    LocalSite opened;
    LocalSite otherPort;
    LocalSite thirdPort;
    const std::string name = "local.example.test", literal = localSiteAddress;
    for (const std::string& host : {name, literal}) {
        auto& model = open("http://" + host + ":" + opened.port() + "/");
        ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout)) << host;
        EXPECT_EQ(model.displayTitle(), "Local site") << host;
    }
    ASSERT_EQ(opened.requestsFor("/"), 2);
    // Preconnections and requests to the user's site and to its other ports, by name and
    // literal, with and without TLS.
    std::string hints;
    std::string probes;
    for (const std::string& host : {name, literal})
        for (const LocalSite* site : {&opened, &otherPort, &thirdPort})
            for (const char* scheme : {"http", "https"}) {
                const std::string origin = std::string(scheme) + "://" + host + ":" + site->port();
                hints += "<link rel=preconnect href='" + origin + "'><link rel=dns-prefetch href='" + origin + "'>";
                probes += "probe('" + origin + "/api'),";
            }
    serve("/ping", {"pong", "text/plain"});
    serve("/hints", {html("Hints", hints +
                                       "<script>const probe = (url) => fetch(url, {mode: 'no-cors'}).catch(() => 0);"
                                       "Promise.all([" +
                                       probes +
                                       "]).then(() => fetch('/ping'))"
                                       ".then(() => { document.title = 'probed' });</script>")});
    auto& model = open(siteURL("/hints"));
    ASSERT_TRUE(processEventsUntil([&] { return model.displayTitle() == "probed"; }, pageTimeout));
    // Nothing marks a connection that must not come: a turn gives a stray one its chance.
    processEventsFor(300);
    EXPECT_EQ(otherPort.connections(), 0);
    EXPECT_EQ(thirdPort.connections(), 0);
    EXPECT_EQ(opened.requestsFor("/api"), 0);
    // The user's site still loads.
    auto& again = open("http://" + name + ":" + opened.port() + "/again");
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(again.displayTitle(), "Local site");
}

TEST_F(WebTab, APublicPagesRedirectToASiteTheUserOpenedOpensNoConnection) {
    // No icon to fetch after the load: every later connection is the public page's.
    LocalSite local(localSiteAddress,
                    "<!doctype html><title>Local site</title><link rel=icon href='data:,'><p>Router</p>");
    const std::string port = local.port();
    for (const std::string& host : {std::string("local.example.test"), std::string(localSiteAddress)}) {
        auto& model = open("http://" + host + ":" + port + "/");
        ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout)) << host;
        ASSERT_EQ(model.displayTitle(), "Local site") << host;
    }
    const int opened = local.connections();
    // The engine follows a redirect before the request check sees the hop: every kind of
    // subresource, to the site's own scheme or another, by name and by literal. A frame's
    // refused hop never ends its load, so the frames' hops are awaited at the site.
    std::string probes;
    std::vector<std::string> framed;
    int hop = 0;
    for (const std::string& host : {std::string("local.example.test"), std::string(localSiteAddress)})
        for (const char* scheme : {"http", "https"}) {
            const std::string to = std::string(scheme) + "://" + host + ":" + port + "/x";
            for (const std::string kind : {"request", "image", "frame", "script"}) {
                // A frame over http is mixed content, refused before any request.
                if (kind == "frame" && std::string_view(scheme) == "http") continue;
                const std::string path = "/hop" + std::to_string(++hop);
                serve(path, {"", "text/plain", {{"Location", to}}, 302});
                if (kind == "frame") framed.push_back(path);
                probes += kind + "('" + path + "'),";
            }
        }
    serve("/ping", {"pong", "text/plain"});
    serve("/hops", {html("Hops",
                         "<script>"
                         "const request = (url) => fetch(url, {mode: 'no-cors'}).catch(() => 0);"
                         "const wait = (element, url) => new Promise((done) => {"
                         "  element.onload = element.onerror = () => done(0); element.src = url;"
                         "  document.body.appendChild(element); });"
                         "const image = (url) => wait(new Image(), url);"
                         "const frame = (url) => { wait(document.createElement('iframe'), url); };"
                         "const script = (url) => wait(document.createElement('script'), url);"
                         "addEventListener('load', () => Promise.all([" +
                             probes +
                             "]).then(() => fetch('/ping')).then(() => { document.title = 'probed' }));"
                             "</script>")});
    auto& model = open(siteURL("/hops"));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return model.displayTitle() == "probed" &&
                   std::all_of(framed.begin(), framed.end(), [&](const auto& path) { return requestsFor(path) > 0; });
        },
        pageTimeout))
        << model.displayTitle();
    processEventsUntil([&] { return local.connections() > opened; }, 500);
    EXPECT_EQ(local.connections(), opened);
    EXPECT_EQ(local.requestsFor("/x"), 0);
    // The user's site still loads, by name and by literal.
    for (const std::string& host : {std::string("local.example.test"), std::string(localSiteAddress)}) {
        auto& again = open("http://" + host + ":" + port + "/again");
        ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout)) << host;
        EXPECT_EQ(again.displayTitle(), "Local site") << host;
    }
}

// What a page's script sees of peer connections (WebRTC) in its own frame and in a blank
// frame it made, with a STUN and a TURN server on a loopback UDP port and a TURN server on
// a loopback TCP port.
std::string peerConnectionProbe(int port, int tcpPort, const std::string& report) {
    const std::string server = "127.0.0.1:" + std::to_string(port);
    return "<script>"
           "const servers = [{urls: 'stun:" +
           server + "'}, {urls: ['turn:" + server + "?transport=udp', 'turn:127.0.0.1:" + std::to_string(tcpPort) +
           "?transport=tcp'], username: 'u', credential: 'c'}];"
           "const offer = async (w) => { const Made = w.RTCPeerConnection || w.webkitRTCPeerConnection;"
           "  if (!Made) return 'none';"
           "  const connection = new Made({iceServers: servers}); connection.createDataChannel('d');"
           "  await connection.setLocalDescription(await connection.createOffer()); return 'offered'; };"
           "addEventListener('load', async () => { const frame = document.createElement('iframe');"
           "  document.body.appendChild(frame); const seen = [];"
           "  for (const w of [window, frame.contentWindow]) seen.push(await offer(w).catch((e) => e.name));"
           "  try { new RTCPeerConnection(); seen.push('made'); } catch (e) { seen.push(e.name); }"
           "  " +
           report + "(seen.join(' ')); });</script>";
}

TEST_F(WebTab, APublicPageHasNoPeerConnectionsAndSendsNoDatagram) {
    QUdpSocket stun;
    ASSERT_TRUE(stun.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    LocalSite turn("127.0.0.1");
    serve("/peer", {html("Peer", peerConnectionProbe(stun.localPort(), std::stoi(turn.port()),
                                                     "((text) => { document.title = text })"))});
    auto& model = open(siteURL("/peer"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return model.displayTitle().ends_with("Error") || model.displayTitle().ends_with("made"); }, pageTimeout))
        << model.displayTitle();
    // As a browser without WebRTC: no interface, and the standard error for one that asks.
    const std::string seen = model.displayTitle();
    EXPECT_TRUE(seen.starts_with("none ") && seen.ends_with(" ReferenceError")) << seen;
    // A blank frame the page made before the engine's scripts reached it may still have
    // one (the engine runs no profile script there); its sockets are refused.
    if (seen == "none offered ReferenceError") EXPECT_GT(web_engine_datagrams::refusedSockets(), 0);
    processEventsUntil([&] { return stun.hasPendingDatagrams() || turn.connections() > 0; }, 300);
    EXPECT_FALSE(stun.hasPendingDatagrams()) << "a public page sent UDP to this machine";
    EXPECT_EQ(turn.connections(), 0);
}

TEST_F(WebTab, TheUsersLocalSiteStillRedirectsWithinItsHostAndReloadsItsOwnAddresses) {
    // The router sends the tab to its sign-in page on another port; that page gives itself
    // an address of its own, which a reload loads.
    LocalSite signIn(localSiteAddress,
                     "<!doctype html><title>Sign in</title><script>"
                     "addEventListener('load', () => setTimeout(() => "
                     "history.pushState({}, '', '/app/view'), 0))</script>");
    LocalSite router(localSiteAddress, {},
                     QByteArray("http://local.example.test:") + QByteArray::fromStdString(signIn.port()) + "/login");
    auto& model = open("http://local.example.test:" + router.port() + "/");
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }, pageTimeout));
    EXPECT_EQ(model.displayTitle(), "Sign in");
    EXPECT_EQ(signIn.requestsFor("/login"), 1);
    ASSERT_TRUE(processEventsUntil([&] { return model.address().ends_with("/app/view"); }, pageTimeout))
        << model.address();
    model.reload();
    ASSERT_TRUE(processEventsUntil([&] { return signIn.requestsFor("/app/view") == 1 && settled(); }, pageTimeout));
    EXPECT_EQ(model.phase(), TessalWorkspaceBrowserPhase::ready);
    EXPECT_FALSE(model.errorMessage());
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
    // Nothing marks a request that must not come: a turn gives a stray one its chance.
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
    EXPECT_TRUE(model.canRetry());
    EXPECT_TRUE(retry->property("visible").toBool());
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
    // Nothing marks a change that must not come: a turn gives a stray one its chance.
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
    // Nothing marks a second load that must not come: a turn gives a stray one its chance.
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
    const int clicks = clickUntilLinkRequested(links);
    ASSERT_GT(links.count(), 0);
    // Nothing marks a tab that must not come: a turn gives a stray one its chance.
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
    // Nothing marks a download that must not come: a turn gives a stray one its chance.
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
