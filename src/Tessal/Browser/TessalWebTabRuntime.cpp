#include "Tessal/Browser/TessalWebTabRuntime.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include "Platform/Log.h"
#include "Platform/OpenFiles.h"
#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

bool initialized = false;
TessalWebTabRuntime* currentRuntime = nullptr;
// How long the end waits for the engine to close the profile's files.
constexpr qint64 kProfileCloseLimitMs = 3000;

}  // namespace

TessalWebTabRuntime::Start TessalWebTabRuntime::initializeBeforeApplication(bool shareOpenGL) {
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
    // QTWEBENGINE_CHROMIUM_FLAGS stays as the caller set it: this start adds nothing to it.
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

TessalWebTabRuntime::TessalWebTabRuntime() { currentRuntime = this; }

TessalWebTabRuntime::~TessalWebTabRuntime() {
    if (currentRuntime == this) currentRuntime = nullptr;
    if (!profile_) return;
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
