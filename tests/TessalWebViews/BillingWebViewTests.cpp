// The billing page's web view on the real web engine, offscreen: the Billing profile,
// the coordinator's reports to the browser model, and the navigation policy applied to
// what a page does. The provider's hosts resolve (through the engine's host rules) to a
// loopback TLS fixture whose certificate the private home's NSS database trusts. The
// engine is started in this executable's own main, before the application object.

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Tessal/Web/TessalBillingRequestInterceptor.h"
#include "TessalApp/Balances/TessalBillingBrowserModel.h"
#include "support/Gate.h"
#include "support/LoopbackHttpsServer.h"
#include "support/TestSupport.h"

// Registers the statically linked plugin; without it, `import Tessal` in show() would not find the
// module's types.
Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace tessal::test {
namespace {

// One list feeds both the server's constructor and the host rules, so a name added here is served
// and mapped together. A name left out has no mapping to the fixture.
const std::vector<std::string> fixtureHosts{"platform.openai.com", "login.example.com", "widgets.example.com"};

// What the process shares: the private home and storage root, the TLS fixture, and one
// QML engine (the Billing profile is one per engine, and one per process is enough).
struct WebHarness {
    TemporaryDirectory home;
    LoopbackHttpsServer server{fixtureHosts};
    std::string problem;
    // Members are destroyed in reverse order, so the window and the engine go while the server and
    // the home directory still exist.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};
// Points at main's object without owning it. It is set once the engine and window exist, and is
// null again before they are torn down.
WebHarness* harness = nullptr;

// True only when the program ran and exited with 0; a failure to run it counts the same as a bad
// exit status.
bool run(const std::string& program, std::vector<std::string> arguments) {
    SubprocessOptions options;
    options.executable = program;
    options.arguments = std::move(arguments);
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    try {
        return Subprocess::run(options).exitCode == 0;
    } catch (const SubprocessError&) {
        return false;
    }
}

// Before the engine starts: HOME and its NSS database trusting the fixture, and the
// engine's host rules (quoted: the engine splits its flags as a command line).
void prepareEnvironment(WebHarness& web) {
    // A failure is only recorded here and main carries on. SetUp then fails each fixture test with
    // this text, while the interceptor test, which needs no server, still runs.
    if (!web.server.isRunning()) {
        web.problem = web.server.problem();
        return;
    }
    const auto certutil = programOnPath("certutil");
    if (!certutil) {
        web.problem = "certutil (libnss3-tools) is not installed";
        return;
    }
    const auto database = web.home / ".pki/nssdb";
    std::filesystem::create_directories(database);
    const std::string name = "sql:" + database.string();
    // The first command creates a database without a password and the second adds the certificate,
    // trusted as an authority for TLS servers only. The second runs only if the first succeeded.
    if (!run(*certutil, {"-N", "-d", name, "--empty-password"}) ||
        !run(*certutil, {"-A", "-d", name, "-n", "tessal-test", "-t", "C,,", "-i", web.server.certificatePath()})) {
        web.problem = "certutil could not trust the fixture's certificate";
        return;
    }
    ::setenv("HOME", web.home.path().c_str(), 1);
    // For a server address A this builds "MAP platform.openai.com A,MAP login.example.com A,MAP
    // widgets.example.com A", with the comma put before every rule but the first.
    std::string rules;
    for (const auto& host : fixtureHosts)
        rules += (rules.empty() ? "" : ",") + ("MAP " + host + " " + web.server.address());
    const std::string flags = "--disable-gpu --host-resolver-rules=\"" + rules + "\"";
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    ::setenv("TESSAL_TEST_ALLOW_NO_SANDBOX", "1", 1);
    std::filesystem::create_directories(web.home / "storage");
    StoragePaths::overrideStorageRoot(web.home / "storage");
    return;
}

// Tests the condition before the clock, so one that already holds returns at once, even with no
// time left. It polls instead of waiting for an event because some conditions watch counters that
// server threads change without waking the Qt loop.
bool processEventsUntil(const std::function<bool()>& condition, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

const char* page(const std::string& body) {
    // Each server thread has its own buffer, so concurrent answers do not overwrite each other.
    // The returned pointer is good only until the same thread calls page() again.
    static thread_local std::string text;
    text = "<!doctype html><html><head><title>Billing</title></head><body>" + body + "</body></html>";
    return text.c_str();
}

// A test opens a model, shows a view over it and pumps events until a condition holds, then
// compares the model's phase with the requests the server recorded. The test body runs on the main
// thread and serve() on server threads, so what they share is atomic or a gate.
class BillingWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(harness, nullptr);
        ASSERT_TRUE(harness->problem.empty()) << harness->problem;
        // The server outlives each test, so requests left from an earlier one would spoil the
        // counts.
        harness->server.clearRequests();
        harness->server.respond(
            [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); });
    }

    void TearDown() override {
        delete view_;
        view_ = nullptr;
        // A test that stopped at a failed assertion may have left a handler waiting; opening both
        // gates lets it finish.
        firstHeld_.open();
        laterHeld_.open();
        // The handler captured this fixture, so it must not stay installed once the fixture is
        // gone.
        harness->server.respond(nullptr);
    }

    // Paths without a branch of their own, such as /billing, /widget and /after-open, get the
    // plain balance page, and so does /held once its gate opens.
    void serve(const httplib::Request& request, httplib::Response& response) {
        const std::string path = request.path;
        if (path == "/held") {
            // Counted on arrival, before the wait, so a test can tell that a load is in flight.
            // Request 1 waits at the first gate, and every later one at the second.
            if (++held_ == 1)
                firstHeld_.wait();
            else
                laterHeld_.wait();
            // Rises when the gate lets the request through, before the content is set, so it means
            // released and not yet received by the page.
            answered_ += 1;
        } else if (path == "/redirect") {
            response.status = 302;
            response.set_header("Location", "https://login.example.com/sign-in");
            return;
        } else if (path == "/frames") {
            return response.set_content(page("<iframe src=\"http://widgets.example.com/plain\"></iframe>"
                                             "<iframe src=\"https://widgets.example.com/widget\"></iframe>"),
                                        "text/html");
        } else if (path == "/popup") {
            return response.set_content(page("<script>window.open('https://platform.openai.com/opened');"
                                             "fetch('/after-open');</script>"),
                                        "text/html");
        }
        response.set_content(page("<h1>Balance</h1>"), "text/html");
    }

    // The web view of the application's QML module over `model`, in the shared window.
    void show(TessalBillingBrowserModel& model) {
        QQmlComponent component(harness->engine.get());
        component.setData("import QtQuick\nimport Tessal\nBillingWebView { width: 800; height: 600 }",
                          QUrl(QStringLiteral("qrc:/billing-web-view-test.qml")));
        // The model is passed as an initial property so that the view has it before its creation
        // completes. The new object has no owner; TearDown deletes it.
        QObject* object = component.createWithInitialProperties(
            {{QStringLiteral("browser"), QVariant::fromValue(static_cast<QObject*>(&model))}});
        ASSERT_NE(object, nullptr) << component.errorString().toStdString();
        view_ = qobject_cast<QQuickItem*>(object);
        // This sets the visual parent only, not ownership.
        view_->setParentItem(harness->window->contentItem());
    }

    static std::unique_ptr<TessalBillingBrowserModel> model(const std::string& path) {
        return std::make_unique<TessalBillingBrowserModel>("https://platform.openai.com" + path, "openai.com");
    }

    // The path must match exactly but the host only as a prefix, so "platform.openai.com" also
    // matches a Host value with a port after the name.
    static int requestsFor(const std::string& host, const std::string& path) {
        int count = 0;
        for (const auto& request : harness->server.requests())
            if (request.path == path && request.host.rfind(host, 0) == 0) ++count;
        return count;
    }

    // Any phase but loading counts, browserSignInRequired included, so a test must still check
    // which phase was reached.
    static bool settled(const TessalBillingBrowserModel& browser) {
        return browser.phase() != TessalBillingBrowserModel::Phase::loading;
    }

    QQuickItem* view_ = nullptr;
    std::atomic<int> held_{0};
    std::atomic<int> answered_{0};
    Gate firstHeld_;
    Gate laterHeld_;
};

TEST_F(BillingWebViewTest, AppliesEachRequestOnceHoweverOftenTheModelChanges) {
    auto browser = model("/billing");
    browser->open();
    show(*browser);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*browser); }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::ready);
    EXPECT_EQ(browser->host(), "platform.openai.com");
    // Changes that keep the request load nothing; a new request loads once more.
    for (int i = 0; i < 3; ++i) emit browser->changed();
    browser->open();
    // Relies on open() having put the phase back to loading before it returns; otherwise the
    // earlier ready phase would end this wait at once.
    ASSERT_TRUE(processEventsUntil([&] { return settled(*browser); }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::ready);
    // One request for the first open(), none for the three signals and one for the second open()
    // make 2.
    EXPECT_EQ(requestsFor("platform.openai.com", "/billing"), 2);
}

TEST_F(BillingWebViewTest, AReloadDuringALoadIgnoresTheOldLoadsFinish) {
    auto browser = model("/held");
    std::vector<std::pair<TessalBillingBrowserModel::Phase, bool>> phases;
    // Stored beside each reported phase, so a ready that came too early is still found at the end,
    // even if a later phase replaced it.
    std::atomic<bool> laterReleased{false};
    QObject::connect(browser.get(), &TessalBillingBrowserModel::changed,
                     [&] { phases.emplace_back(browser->phase(), laterReleased.load()); });
    browser->open();
    show(*browser);
    // The second open() must wait until the first request has reached the server, or there would
    // be no old load to interrupt.
    ASSERT_TRUE(processEventsUntil([&] { return held_ == 1; }));
    browser->open();
    ASSERT_TRUE(processEventsUntil([&] { return held_ == 2; }));
    firstHeld_.open();
    ASSERT_TRUE(processEventsUntil([&] { return answered_ == 1; }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::loading);
    // Set before the gate opens, so that a report caused by the second answer is recorded with
    // true.
    laterReleased = true;
    laterHeld_.open();
    ASSERT_TRUE(processEventsUntil([&] { return settled(*browser); }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::ready);
    for (const auto& [phase, released] : phases)
        if (phase == TessalBillingBrowserModel::Phase::ready) EXPECT_TRUE(released) << "ready before the new load";
}

TEST_F(BillingWebViewTest, ARedirectToAnotherHostNeedsTheBrowser) {
    auto browser = model("/redirect");
    browser->open();
    show(*browser);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*browser); }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::browserSignInRequired);
    EXPECT_EQ(browser->host(), "platform.openai.com");
    // The sign-in host is mapped to the fixture too, so a redirect that was followed would show up
    // in this count.
    EXPECT_EQ(requestsFor("login.example.com", "/sign-in"), 0);
}

TEST_F(BillingWebViewTest, AnHttpSubframeIsRefusedWithoutAReportAndAnHttpsOneLoads) {
    auto browser = model("/frames");
    browser->open();
    show(*browser);
    ASSERT_TRUE(processEventsUntil([&] { return settled(*browser); }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::ready);
    // This frame's host differs from the page's and still loads: a change of host stops the page
    // itself, as in the redirect test, but not a subframe.
    EXPECT_EQ(requestsFor("widgets.example.com", "/widget"), 1);
    EXPECT_EQ(requestsFor("widgets.example.com", "/plain"), 0);
}

TEST_F(BillingWebViewTest, AWindowOpenWithoutAGestureOpensNothing) {
    auto browser = model("/popup");
    browser->open();
    show(*browser);
    // The page's script calls window.open before this fetch, so once the fetch arrives the attempt
    // has already been made.
    ASSERT_TRUE(processEventsUntil([&] { return requestsFor("platform.openai.com", "/after-open") == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return settled(*browser); }));
    EXPECT_EQ(browser->phase(), TessalBillingBrowserModel::Phase::ready);
    EXPECT_EQ(requestsFor("platform.openai.com", "/opened"), 0);
    // The one child is the view that show() placed there; a popup's view added to the window would
    // make it 2.
    EXPECT_EQ(harness->window->contentItem()->childItems().size(), 1);
}

// Covers loopback, private and link-local literals and localhost names, in other letter case and
// as a subdomain too. Public hosts pass, as do URLs that have no host.
TEST(BillingRequestInterceptor, RefusesLocalTargetsOnly) {
    struct Row {
        const char* url;
        bool refused;
    };
    for (const Row& row :
         {Row{"https://127.0.0.1/", true}, Row{"https://10.1.2.3/x", true}, Row{"https://192.168.0.1/", true},
          Row{"https://169.254.169.254/latest", true}, Row{"https://[::1]/", true}, Row{"https://[fe80::1]/", true},
          Row{"https://localhost:8443/", true}, Row{"https://api.LOCALHOST/", true},
          Row{"https://platform.openai.com/", false}, Row{"https://93.184.216.34/", false}, Row{"about:blank", false},
          Row{"data:text/html,x", false}})
        EXPECT_EQ(TessalBillingRequestInterceptor::refuses(QUrl(QString::fromLatin1(row.url))), row.refused) << row.url;
}

}  // namespace
}  // namespace tessal::test

// The web engine's own library deletes some of its objects through a base of another
// size (in its web contents' teardown); that is not this code's to fix.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
    using namespace tessal::test;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application object and therefore destroyed after it, which is why the
    // window and engine are reset by hand below.
    auto web = std::make_unique<WebHarness>();
    prepareEnvironment(*web);
    // Qt requires this call before the application object is constructed, and the environment must
    // be complete by then.
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    web->engine = std::make_unique<QQmlEngine>();
    // Makes `import Tessal` look under qrc:/Tessal, where the module's resources are compiled in.
    web->engine->addImportPath(QStringLiteral("qrc:/"));
    web->window = std::make_unique<QQuickWindow>();
    web->window->resize(800, 600);
    web->window->show();
    harness = web.get();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    harness = nullptr;
    // The window holds items created by the engine, so it goes first, and both must go while the
    // application object still exists.
    web->window.reset();
    web->engine.reset();
    return result;
}
