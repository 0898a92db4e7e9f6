#include "Tessal/Browser/TessalWebTabRuntime.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>
#include <cstdlib>

#include "Platform/Log.h"
#include "Platform/OpenFiles.h"
#include "Platform/StoragePaths.h"
#include "Platform/Text.h"
#include "Tessal/Browser/TessalWebEngineDatagrams.h"
#include "TessalApp/Browser/TessalWebTabProxy.h"

namespace tessal {
namespace {

bool initialized = false;
TessalWebTabRuntime* currentRuntime = nullptr;
// How long the end waits for the engine to close the profile's files.
constexpr qint64 kProfileCloseLimitMs = 3000;

// For the process's life: the engine may connect until the application object ends.
std::unique_ptr<TessalWebTabProxy>& tabProxy() {
    static std::unique_ptr<TessalWebTabProxy> proxy;
    return proxy;
}

// The engine's own connections ahead of a request, which the tabs' request check never
// sees and the proxy cannot tell from a page's: at a navigation's start, and for a
// response's early hints.
constexpr const char* kPreconnectFeatures = "NavigationRequestPreconnect,EarlyHintsPreloadForNavigation";

// The caller's flags without any proxy of theirs, then the tabs' proxy for every
// connection, loopback ones too (the engine would go to those directly), and the
// preconnections above off (beside any features the caller turned off: the engine reads
// the last such flag alone). The engine honours no WebRTC address flag; the tab profile's
// script takes peer connections from the pages instead.
std::string flagsWithProxy(const std::string& caller, int port) {
    std::string flags;
    std::string disabled = kPreconnectFeatures;
    for (const auto& word : text::split(caller, " ")) {
        if (word.empty() || word.starts_with("--proxy-") || word.starts_with("--no-proxy-server")) continue;
        if (word.starts_with("--disable-features=")) {
            disabled += "," + word.substr(std::string_view("--disable-features=").size());
            continue;
        }
        flags += word + " ";
    }
    return flags + "--proxy-server=socks5://127.0.0.1:" + std::to_string(port) +
           " --proxy-bypass-list=<-loopback> --disable-features=" + disabled;
}

}  // namespace

TessalWebTabRuntime::Start TessalWebTabRuntime::initializeBeforeApplication(bool shareOpenGL,
                                                                            TessalWebHostResolution resolution) {
    Start start;
    const bool root = geteuid() == 0;
    const bool testAllowsNoSandbox = qEnvironmentVariable("TESSAL_TEST_ALLOW_NO_SANDBOX") == QLatin1String("1");
    // Nobody else turns the sandbox off, not even an inherited variable.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    if (root && !testAllowsNoSandbox) {
        start.problem = QStringLiteral("the web engine does not run as root without its sandbox");
        log::info("Web tabs", "Website tabs are off: " + start.problem.toStdString());
        return start;
    }
    if (root) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        start.sandboxDisabled = true;
    }
    // On Linux the engine hands a page's accessibility tree (links, headings, text) to Qt's
    // accessibility only with this variable; it then builds the tree while Qt's
    // accessibility is active, that is while a screen reader listens. Pages the agent and
    // the chats read never load in this engine.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // The engine resolves nothing itself: a name of a public page that resolves to this
    // machine or its network is the proxy's to refuse, judged on the address it connects to.
    try {
        if (!tabProxy())
            tabProxy() =
                std::make_unique<TessalWebTabProxy>(std::make_shared<TessalWebTabGrants>(), std::move(resolution));
    } catch (const std::exception& error) {
        start.problem = QStringLiteral("the tabs' proxy could not start");
        log::error("Web tabs", std::string("Website tabs are off: no proxy: ") + error.what());
        return start;
    }
    const char* callerFlags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flagsWithProxy(callerFlags ? callerFlags : "", tabProxy()->port()).c_str(), 1);
    // What the engine's own start-up would ask for, had it been loaded before the
    // application object; it is loaded with the first website tab instead. The engine
    // needs the application's shared context object even when windows are drawn in
    // software (where it stays without a driver).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (shareOpenGL) {
        const auto api = QQuickWindow::graphicsApi();
        if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    initialized = true;
    start.available = true;
    return start;
}

bool TessalWebTabRuntime::isAvailable() { return initialized && currentRuntime; }

std::shared_ptr<TessalWebTabGrants> TessalWebTabRuntime::grants() {
    return tabProxy() ? tabProxy()->grants() : nullptr;
}

TessalWebTabRuntime::TessalWebTabRuntime() { currentRuntime = this; }

TessalWebTabRuntime::~TessalWebTabRuntime() {
    if (currentRuntime == this) currentRuntime = nullptr;
    if (!profile_) return;
    if (const int refused = web_engine_datagrams::refusedSockets())
        log::info("Web tabs", "Datagram sockets refused to the web engine: " + std::to_string(refused));
    // The profile goes before the interceptor it uses, its child.
    delete profile_;
    profile_ = nullptr;
    // The engine writes the profile's cookies and storage from its own threads after the
    // profile goes; a process that ended at once lost a sign-in made moments before. The
    // event loop turns (it carries the engine's own tasks) until those files are closed.
    const auto folder = profileDirectory();
    if (!open_files::anyUnder(folder)) return;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!open_files::anyUnder(folder) || waited.hasExpired(kProfileCloseLimitMs)) loop.quit();
    });
    poll.start();
    loop.exec();
}

TessalWebTabRuntime* TessalWebTabRuntime::current() { return currentRuntime; }

std::filesystem::path TessalWebTabRuntime::profileDirectory() { return StoragePaths::storageRoot() / "WebTabs"; }

bool TessalWebTabRuntime::prepareProfileFolder() {
    if (failed_ || !initialized) return false;
    try {
        StoragePaths::preparePrivateFolder(profileDirectory());
    } catch (const std::exception& error) {
        failed_ = true;
        log::error("Web tabs", std::string("No profile folder: ") + error.what());
        return false;
    }
    return true;
}

void TessalWebTabRuntime::adoptProfile(QObject* profile) {
    profile->setParent(this);
    profile_ = profile;
}

}  // namespace tessal
