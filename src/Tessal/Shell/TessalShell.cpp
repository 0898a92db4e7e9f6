#include "Tessal/Shell/TessalShell.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include "Platform/Immortal.h"
#include "Platform/StoragePaths.h"
#include "Tessal/AgentTools/TessalComputerActionOverlayWindows.h"
#include "Tessal/Browser/TessalReaderFrameImages.h"
#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Shell/TessalButtonAccessible.h"
#include "Tessal/Shell/TessalDialogParts.h"
#include "Tessal/Shell/TessalFrameClock.h"
#include "Tessal/Shell/TessalIconFont.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalSecretFieldAccessible.h"
#include "Tessal/Sidebar/TessalEditorLauncher.h"
#include "Tessal/Sidebar/TessalFileManagerReveal.h"
#include "Tessal/Sidebar/TessalFolderChooser.h"
#include "Tessal/Workspace/TessalAttachmentImageProvider.h"
#include "TessalApp/AgentTools/TessalScreenshotCapture.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalRenderedPageHook.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserLinks.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Support/TessalAppLocalization.h"

namespace tessal {
namespace {

// This application's shown windows, hidden while a display is captured and shown again
// bottom to top.
TessalScreenshotCapture::OwnWindows ownWindowsForCapture() {
    return {[] {
                std::vector<std::uint32_t> hidden;
                for (QWindow* window : QGuiApplication::topLevelWindows()) {
                    if (!window->isVisible()) continue;
                    hidden.push_back(static_cast<std::uint32_t>(window->winId()));
                    window->hide();
                }
                return hidden;
            },
            [](const std::vector<std::uint32_t>& order) {
                for (const auto id : order)
                    for (QWindow* window : QGuiApplication::topLevelWindows())
                        if (window->handle() && static_cast<std::uint32_t>(window->winId()) == id) {
                            window->show();
                            window->raise();
                        }
            }};
}

}  // namespace

void TessalShell::prepareEngine(QQmlEngine& engine, QQmlNetworkAccessManagerFactory& network,
                                TessalViewContext& context) {
    engine.setNetworkAccessManagerFactory(&network);
    // Under the frame clock the rows built ahead are built in its slices between frames.
    TessalFrameClock::buildsFor(engine);
    // Qt's own file dialogs list names in plain text; the engine does not own the interceptor.
    static auto& dialogParts = immortal<TessalDialogParts>();
    engine.addUrlInterceptor(&dialogParts);
    icon_font::load();
    TessalSecretFieldAccessible::install();
    TessalButtonAccessible::install();
    // The module's qmldir sits at the root of its resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    context.install(engine);
    // The chats' images, as "image://attachment/<id>"; the engine owns the provider.
    engine.addImageProvider(
        QStringLiteral("attachment"),
        new workspace::TessalAttachmentImageProvider(
            workspace::TessalAttachmentImageProvider::chatImages(qobject_cast<AppModel*>(context.model()))));
    // The reading tabs' pictures, as "image://readerframe/<tab>/<serial>".
    engine.addImageProvider(QLatin1String(TessalReaderFrameImages::providerName), new TessalReaderFrameImages);
    // The automation centre's live preview, "image://automationpreview/<n>": the latest
    // window image of the open centre, decoded off the main thread.
    engine.addImageProvider(QStringLiteral("automationpreview"),
                            new workspace::TessalAttachmentImageProvider(
                                [model = QPointer<AppModel>(qobject_cast<AppModel*>(context.model()))](
                                    const QString&) -> std::optional<QByteArray> {
                                    AutomationModel* automation = model ? model->automation()->model() : nullptr;
                                    if (!automation || automation->previewImageData().isEmpty()) return std::nullopt;
                                    return automation->previewImageData();
                                }));
}

std::unique_ptr<QQmlApplicationEngine> TessalShell::startEngine() {
    auto engine = std::make_unique<QQmlApplicationEngine>();
    // The module's qmldir sits at the root of its resources.
    engine->addImportPath(QStringLiteral("qrc:/"));
    TessalWindowManager::startLoadingMainWindow(*engine);
    // While the types load; before any view, so that no window lays out its text again.
    icon_font::load();
    return engine;
}

TessalShell::TessalShell(std::unique_ptr<QQmlApplicationEngine> engine, AppModel& model,
                         TessalAppLocalization& localization, TessalAppDelegate& delegate)
    : context_(&model, &localization),
      engine_(std::move(engine)),
      qtTranslations_(localization, *engine_),
      startTask_(model, delegate) {
    prepareEngine(*engine_, network_, context_);
    // Qt.quit() and Qt.exit() from a view go through the one quit path too.
    QObject::disconnect(engine_.get(), &QQmlEngine::quit, QCoreApplication::instance(), nullptr);
    QObject::disconnect(engine_.get(), &QQmlEngine::exit, QCoreApplication::instance(), nullptr);
    QObject::connect(engine_.get(), &QQmlEngine::quit, &delegate, &TessalAppDelegate::requestQuit);
    QObject::connect(engine_.get(), &QQmlEngine::exit, &delegate, &TessalAppDelegate::requestQuit);

    windows_ = std::make_unique<TessalWindowManager>(*engine_);
    // Texts built in C++ follow a change of the interface language as the views' own do.
    QObject::connect(&localization, &TessalAppLocalization::languageChanged, &model,
                     &AppModel::interfaceLanguageChanged);
    // The desktop's side of the sidebar: the file manager and the folder chooser.
    AppModel* appModel = &model;
    // The desktop portal's folder chooser, else Qt's dialog, titled and started as asked.
    const auto chooseFolders = [this, appModel](const QString& title, const QString& start,
                                                TessalFolderChooser::Answer answer) {
        TessalFolderChooser::choose(
            QDBusConnection::sessionBus(), std::move(answer),
            [this, title, start](TessalFolderChooser::Answer fallback) {
                TessalFolderChooser::chooseWithDialog(*engine_, std::move(fallback), title, start);
            },
            appModel, title, start);
    };
    model.sidebar()->setSidebarPorts(
        {[appModel](const std::vector<std::string>& folders) {
             TessalFileManagerReveal::revealOnDesktop(
                 folders,
                 [appModel] {
                     appModel->statusLines()->setErrorMessage(
                         TessalShownText::key("toolsOpenFailed", "Could not open this item."));
                 },
                 appModel);
         },
         [chooseFolders](const std::string& startFolder, TessalFolderChooser::Answer answer) {
             chooseFolders({}, QString::fromStdString(startFolder), std::move(answer));
         },
         [](const std::string& preferred) { return TessalEditorLauncher::editorEntry(preferred).has_value(); },
         [appModel](const std::string& preferred, const std::string& folder, std::function<void(std::string)> done) {
             TessalEditorLauncher::open(preferred, folder, std::move(done), appModel);
         }});
    // The composer's attachments: the folder chooser titled by the caller, and the
    // clipboard's image read here on the main thread (decoded later on a worker).
    model.attachments()->setPorts(
        {[chooseFolders, appModel](const std::string& title, TessalFolderChooser::Answer answer) {
             // The project's folder, else home.
             const auto project = appModel->workspace()->state()->activeProjectPath();
             chooseFolders(QString::fromStdString(title), QString::fromStdString(project.value_or(std::string())),
                           std::move(answer));
         },
         []() -> std::optional<std::string> {
             const QMimeData* data = QGuiApplication::clipboard()->mimeData();
             if (!data) return std::nullopt;
             for (const char* type : {"image/png", "image/tiff"})
                 if (data->hasFormat(QLatin1String(type))) return data->data(QLatin1String(type)).toStdString();
             return std::nullopt;
         },
         std::make_shared<TessalScreenshotCapture>(model.executor(), ownWindowsForCapture())});
    // The agent's native actions show on the screen through windows of this engine.
    model.agentTools()->setMacWorkOverlay(std::make_shared<TessalComputerActionOverlayWindows>(*engine_));
    context_.setWindows(windows_.get());
    QObject::connect(windows_.get(), &TessalWindowManager::quitRequested, &delegate, &TessalAppDelegate::requestQuit);
    QObject::connect(windows_.get(), &TessalWindowManager::mainWindowShown, windows_.get(), [this, appModel] {
        // The model's start (keys, engine, model list) waits for the window's next frame, or
        // a moment when none comes, so that none of it runs before the first picture.
        const unsigned showing = ++showings_;
        auto start = [this, showing] {
            if (showing != showings_) return;
            ++showings_;
            startTask_.windowShown();
        };
        if (QQuickWindow* window = windows_->mainWindow()) {
            QObject::connect(window, &QQuickWindow::frameSwapped, windows_.get(), start,
                             static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [window] { TessalRenderingBackend::releaseUpdateIdleTime(*window); },
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        QTimer::singleShot(500, windows_.get(), start);
        // The page reader is there while the window is: the agent's reading tabs live in it.
        if (!tabs_) {
            tabs_ = std::make_unique<TessalWorkspaceTabsPresentation>(
                std::make_unique<TessalWorkspaceLibraryModel>(StoragePaths::storageRoot() / "WorkspaceLibrary"),
                [] { return TessalRenderedPageHook::systemReader(std::nullopt); });
            context_.setWorkspaceTabs(tabs_.get());
            // New-window links and the pages' addresses reach the tabs; it goes with them.
            new TessalWorkspaceBrowserLinks(*tabs_, tabs_.get());
        }
        appModel->sending()->setReadRenderedWebPage(TessalRenderedPageHook::make(
            QPointer<TessalWorkspaceTabsPresentation>(tabs_.get()), appModel->executor(),
            [appModel](const TessalResponseIdentity& response) {
                return appModel->selectedConversationID() == response.conversationID;
            },
            &TessalRenderedPageHook::systemReader));
    });
    QObject::connect(windows_.get(), &TessalWindowManager::mainWindowHidden, windows_.get(), [this, appModel] {
        ++showings_;
        startTask_.windowHidden();
        appModel->sending()->setReadRenderedWebPage({});
    });
}

TessalShell::~TessalShell() {
    // The overlay's windows come from this engine.
    if (auto* model = qobject_cast<AppModel*>(context_.model())) model->agentTools()->setMacWorkOverlay(nullptr);
    // The reading tabs end their reads; each reader's worker ends its browser.
    context_.setWorkspaceTabs(nullptr);
    tabs_.reset();
    context_.setWindows(nullptr);
    windows_.reset();
}

}  // namespace tessal
