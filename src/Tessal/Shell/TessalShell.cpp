#include "Tessal/Shell/TessalShell.h"

#include <QCoreApplication>

#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Sidebar/TessalEditorLauncher.h"
#include "Tessal/Sidebar/TessalFileManagerReveal.h"
#include "Tessal/Sidebar/TessalFolderChooser.h"
#include "Tessal/Workspace/TessalAttachmentImageProvider.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Support/TessalAppLocalization.h"

namespace tessal {

void TessalShell::prepareEngine(QQmlEngine& engine, QQmlNetworkAccessManagerFactory& network,
                                TessalViewContext& context) {
    engine.setNetworkAccessManagerFactory(&network);
    // The module's qmldir sits at the root of its resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    context.install(engine);
    // The chats' images, as "image://attachment/<id>"; the engine owns the provider.
    engine.addImageProvider(
        QStringLiteral("attachment"),
        new workspace::TessalAttachmentImageProvider(
            workspace::TessalAttachmentImageProvider::chatImages(qobject_cast<AppModel*>(context.model()))));
}

TessalShell::TessalShell(AppModel& model, TessalAppLocalization& localization, TessalAppDelegate& delegate)
    : context_(&model, &localization), startTask_(model, delegate) {
    prepareEngine(engine_, network_, context_);
    // Qt.quit() and Qt.exit() from a view go through the one quit path too.
    QObject::disconnect(&engine_, &QQmlEngine::quit, QCoreApplication::instance(), nullptr);
    QObject::disconnect(&engine_, &QQmlEngine::exit, QCoreApplication::instance(), nullptr);
    QObject::connect(&engine_, &QQmlEngine::quit, &delegate, &TessalAppDelegate::requestQuit);
    QObject::connect(&engine_, &QQmlEngine::exit, &delegate, &TessalAppDelegate::requestQuit);

    windows_ = std::make_unique<TessalWindowManager>(engine_);
    // The desktop's side of the sidebar: the file manager and the folder chooser.
    AppModel* appModel = &model;
    model.setSidebarPorts(
        {[appModel](const std::vector<std::string>& folders) {
             TessalFileManagerReveal::revealOnDesktop(folders, appModel);
         },
         [this, appModel](TessalFolderChooser::Answer answer) {
             TessalFolderChooser::choose(
                 QDBusConnection::sessionBus(), std::move(answer),
                 [this](TessalFolderChooser::Answer fallback) {
                     TessalFolderChooser::chooseWithDialog(engine_, std::move(fallback));
                 },
                 appModel);
         },
         [](const std::string& preferred) { return TessalEditorLauncher::editorEntry(preferred).has_value(); },
         [appModel](const std::string& preferred, const std::string& folder, std::function<void(std::string)> done) {
             TessalEditorLauncher::open(preferred, folder, std::move(done), appModel);
         }});
    context_.setWindows(windows_.get());
    QObject::connect(windows_.get(), &TessalWindowManager::quitRequested, &delegate, &TessalAppDelegate::requestQuit);
    QObject::connect(windows_.get(), &TessalWindowManager::mainWindowShown, windows_.get(),
                     [this] { startTask_.windowShown(); });
    QObject::connect(windows_.get(), &TessalWindowManager::mainWindowHidden, windows_.get(),
                     [this] { startTask_.windowHidden(); });
}

TessalShell::~TessalShell() {
    context_.setWindows(nullptr);
    windows_.reset();
}

}  // namespace tessal
