// The application entry: one process per user and storage root, the ordered quit for
// every way of quitting, and the main window. The application reads no command-line
// options; of the arguments a desktop passes, tessal: links open their chat (in the first
// process, or forwarded to it) and everything else is ignored.

#include <QtQml/qqmlextensionplugin.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/StartHeap.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Shell/TessalAppObjects.h"
#include "Tessal/Shell/TessalFirstFrameProbe.h"
#include "Tessal/Shell/TessalIconFont.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalShell.h"
#include "Tessal/Shell/TessalSignalWatcher.h"
#include "Tessal/Shell/TessalStallProbe.h"
#include "Tessal/SingleInstance/TessalInstanceClient.h"
#include "Tessal/SingleInstance/TessalInstanceLock.h"
#include "Tessal/SingleInstance/TessalInstanceProtocol.h"
#include "Tessal/SingleInstance/TessalInstanceServer.h"
#include "Tessal/SingleInstance/TessalRuntimeFolder.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"

// The views' module, linked statically.
Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

using namespace tessal;

// Hands every tessal: argument, in order, to the application model, which checks it.
void openLinks(AppModel& model, const QStringList& arguments) {
    for (const QString& argument : arguments)
        if (argument.startsWith(QLatin1String("tessal:"), Qt::CaseInsensitive))
            model.conversations()->actions()->openChatDeepLink(argument);
}

// Tells why the application cannot run when its instance lock cannot be taken (a second
// copy would write the same files), in a window of its own, and ends.
int refuseToRunUnlocked(int argc, char* argv[], const std::string& failure) {
    log::error("Single instance", "No instance lock: " + failure);
    const std::string message = TessalAppText::bundle().format(
        "appInstanceLockFailed",
        "Tessal cannot start: it could not take the lock that keeps a second copy from writing the same files. %@",
        {failure});
    std::fprintf(stderr, "%s\n", message.c_str());
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.setInitialProperties(
        {{QStringLiteral("message"), QString::fromStdString(message)},
         {QStringLiteral("quitText"), QString::fromStdString(TessalAppText::string("menuQuit", "Quit"))}});
    engine.load(QUrl(QStringLiteral("qrc:/Tessal/qml/Shell/StartFailureWindow.qml")));
    if (!engine.rootObjects().isEmpty()) QGuiApplication::exec();
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before the start allocates: its heap then comes in huge pages where the kernel has them.
    start_heap::reserve(start_heap::kApplicationReserve);
    // Before any thread starts, so that every thread leaves them to the signalfd.
    TessalSignalWatcher::blockTerminationSignals();
    // Nothing this copy writes is stamped earlier than this.
    const auto started = atomic_file::fileClockNow();

    TessalAppStoragePaths storage = TessalAppStoragePaths::applicationSupport();
    const TessalInstanceLock lock(storage.directory);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TessalRuntimeFolder runtime = TessalRuntimeFolder::prepare();
    const auto socketPath = instance_protocol::socketPath(runtime.path, storage.directory);
    if (lock.state() == TessalInstanceLock::State::heldElsewhere) {
        const std::string failure =
            runtime.usable() ? TessalInstanceClient::forward(socketPath, arguments) : runtime.failure;
        if (!failure.empty()) {
            std::fprintf(stderr, "Tessal is already running but could not be reached (%s).\n", failure.c_str());
            return 1;
        }
        return 0;
    }
    // Never unlocked: every later start would be a second full copy.
    if (lock.state() == TessalInstanceLock::State::failed) return refuseToRunUnlocked(argc, argv, lock.failure());

    // The root exists now; resolved once, so that a linked folder above it does not trip
    // the stores' link checks.
    std::error_code error;
    if (auto resolved = std::filesystem::canonical(storage.directory, error); !error) storage.directory = resolved;
    StoragePaths::overrideStorageRoot(storage.directory);
    // The data folder is this copy's alone now: the temporaries of writes a killed copy cut
    // short go, on a thread of their own, since the web engines' caches there make the walk
    // long.
    std::thread([root = storage.directory, started] { atomic_file::removeStaleTemporaries(root, started); }).detach();

    // What the web engine needs of the application object; the engine itself loads with
    // the first website tab. Windows drawn in software share no OpenGL context with it.
    const auto early = TessalRenderingBackend::applyBeforeApplication();
    TessalWebTabRuntime::initializeBeforeApplication(!(early && early->software));
    // Fontconfig's own start (about 10 ms) beside the application object's, which uses no
    // fonts; nothing resolves a font before the engine starts. It reads the environment,
    // so it ends before the rendering backend writes there: a variable added while another
    // thread reads the environment may move the list under it.
    Task fontRule([] { icon_font::leaveOutCompressedCopies(); });
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tessal"));
    QGuiApplication::setOrganizationName(QStringLiteral("TessalAI"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ai.tessal"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    fontRule.join();
    TessalRenderingBackend::applyAtStart();
    auto engine = TessalShell::startEngine();

    TessalAppDelegate delegate;
    delegate.watch(application);
    TessalSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &TessalSignalWatcher::terminationRequested, &delegate,
                     &TessalAppDelegate::requestQuit);

    const auto objects = TessalAppObjects::build(storage);
    // After the views have gone, before the application object.
    TessalWebTabRuntime webTabs;
    TessalShell shell(std::move(engine), *objects->model, *objects->localization, delegate);

    TessalInstanceServer server;
    if (!runtime.usable())
        log::error("Single instance", "No instance socket: " + runtime.failure);
    else if (const std::string failure = server.listen(socketPath); !failure.empty())
        log::error("Single instance", "No instance socket: " + failure);
    QObject::connect(&delegate, &TessalAppDelegate::aboutToLeave, &server, &TessalInstanceServer::close);
    QObject::connect(&server, &TessalInstanceServer::argumentsReceived, &shell.windows(),
                     [&shell, &objects](const QStringList& forwarded) {
                         shell.windows().showMainWindow();
                         openLinks(*objects->model, forwarded);
                     });

    // Before the window is made, so that it is made once, on the linked chat.
    openLinks(*objects->model, QGuiApplication::arguments().mid(1));
    if (!shell.windows().showMainWindow()) {
        std::fprintf(stderr, "Tessal could not load its main window: %s\n",
                     shell.windows().loadFailure().toLocal8Bit().constData());
        return 1;
    }
    // Only when a test or benchmark asks for it.
    TessalStallProbe::fromEnvironment(&application);
    first_frame_probe::watchFromEnvironment(shell.windows().mainWindow());
    return QGuiApplication::exec();
}
