#include "Tessal/Browser/TessalWebTabRuntime.h"

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <unistd.h>

#include <QQuickWebEngineProfile>

#include "Platform/Log.h"
#include "Platform/StoragePaths.h"
#include "Tessal/Browser/TessalWebTabRequestInterceptor.h"

namespace tessal {
namespace {

bool initialized = false;
TessalWebTabRuntime* currentRuntime = nullptr;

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
    // QTWEBENGINE_CHROMIUM_FLAGS stays as the caller set it: this start adds nothing to it.
    if (shareOpenGL) QtWebEngineQuick::initialize();
    initialized = true;
    start.available = true;
    return start;
}

bool TessalWebTabRuntime::isAvailable() { return initialized && currentRuntime; }

TessalWebTabRuntime::TessalWebTabRuntime() { currentRuntime = this; }

TessalWebTabRuntime::~TessalWebTabRuntime() {
    if (currentRuntime == this) currentRuntime = nullptr;
    // The profile goes before the interceptor it uses.
    delete profile_;
    profile_ = nullptr;
}

TessalWebTabRuntime* TessalWebTabRuntime::current() { return currentRuntime; }

std::filesystem::path TessalWebTabRuntime::profileDirectory() { return StoragePaths::storageRoot() / "WebTabs"; }

QQuickWebEngineProfile* TessalWebTabRuntime::profile() {
    if (profile_ || failed_ || !initialized) return profile_;
    const auto folder = profileDirectory();
    try {
        StoragePaths::preparePrivateFolder(folder);
    } catch (const std::exception& error) {
        failed_ = true;
        log::error("Web tabs", std::string("No profile folder: ") + error.what());
        return nullptr;
    }
    interceptor_ = std::make_unique<TessalWebTabRequestInterceptor>();
    // Named and on disk: the engine's default profile keeps nothing across launches.
    profile_ = new QQuickWebEngineProfile(this);
    profile_->setStorageName(QStringLiteral("WebTabs"));
    profile_->setOffTheRecord(false);
    const QString path = QString::fromStdString(folder.string());
    profile_->setPersistentStoragePath(path);
    profile_->setCachePath(path + QStringLiteral("/Cache"));
    profile_->setUrlRequestInterceptor(interceptor_.get());
    return profile_;
}

}  // namespace tessal
