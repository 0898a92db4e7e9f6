/*
 * Puts an application model, a QML engine and the event loop under a test's control, with no
 * display needed. ShellModel's constructor starts the GUI application and builds an AppModel over
 * files in its own folder; ViewHarness takes such a model, prepares an engine for it and loads
 * views by URL. Nothing here runs an event loop in the background, so timers, queued signals and
 * incoming connections advance only while a test calls one of the waiting functions. The GUI
 * application, the message handler and the standard user defaults belong to the whole process; the
 * rest belongs to the object that made it.
 */
#include "Tessal/Support/ShellTestSupport.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/SecretStore.h"
#include "Platform/UserDefaults.h"
#include "Tessal/Shell/TessalShell.h"
#include "TessalLocalization/TessalLocalization.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

// Refers to the static plugin by name, since a linker may drop a static library's plugin that
// nothing refers to.
Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace tessal::test {

namespace {

// Null until ensureGuiApplication() installs quietMessages().
QtMessageHandler previousHandler = nullptr;

// The offscreen platform cannot raise a window, and says so each time. A binding loop is a
// view whose layout never settles: the test that shows it fails.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support raise()"))) return;
    // The failure does not end the function: the message still goes on to the earlier handler or
    // to stderr.
    if (message.contains(QLatin1String("Binding loop detected"))) ADD_FAILURE() << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class CountingRefusingManager : public TessalRefusingNetworkAccessManager {
public:
    CountingRefusingManager(std::atomic<int>& refused, QObject* parent)
        : TessalRefusingNetworkAccessManager(parent), refused_(refused) {}

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override {
        ++refused_;
        return TessalRefusingNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    // Belongs to the factory, which must outlive its managers. All managers of one factory add to
    // the same count, and it is atomic because a QML engine may ask for managers on several
    // threads.
    std::atomic<int>& refused_;
};

}  // namespace

QNetworkAccessManager* CountingRefusingNetworkAccessFactory::create(QObject* parent) {
    return new CountingRefusingManager(refused_, parent);
}

void ensureGuiApplication() {
    // An application that already exists is kept as it is, with its own platform, style and
    // message handler.
    if (QCoreApplication::instance()) return;
    previousHandler = qInstallMessageHandler(quietMessages);
    // The QGuiApplication constructor reads the platform name, so it has to be set by then. The
    // graphics API and the style must likewise be chosen before the first window is drawn and the
    // first control is loaded.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // QGuiApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "tests_Tessal";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    // Otherwise closing a test's last window would ask the application to quit while later tests
    // still need it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

// The condition is tested before the clock, so one that already holds succeeds without turning the
// loop. The deadline is read only between turns: a slow turn can run past it.
bool processEventsUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // With no event loop running above it, processEvents() leaves objects given to
        // deleteLater() alone. Without this call a condition that waits for such an object to go
        // would time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& condition, const char* what, int milliseconds, const char* file, int line) {
    if (processEventsUntil(condition, milliseconds)) return true;
    // Not fatal: the test goes on with the state missing unless the caller checks the result.
    ADD_FAILURE_AT(file, line) << "Waited " << milliseconds << " ms for " << what << ", in vain";
    return false;
}

// Unlike processEventsUntil(), this does not flush deferred deletions, and with 0 milliseconds it
// returns without turning the loop.
void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void ImmediateSleeper::after(std::chrono::milliseconds, std::function<void()> then) {
    // `then` runs from the event loop, never inside after() itself, so a caller can finish its own
    // step first.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(then));
}

std::string ListedConnectionProvider::chat(const std::string&, const std::vector<ChatMessage>&,
                                           const std::optional<std::string>&, const TessalTokenHandler&) {
    if (!chatError.empty()) throw ModelProviderError::invalidSettings(chatError);
    return "OK";
}

// Echoes the name it is asked for, without looking it up in `listed`.
LocalModel ListedConnectionProvider::developmentModel(const std::string& model, bool, AgentEffort) {
    return LocalModel{model, 0, std::nullopt, std::nullopt, std::vector<std::string>{"tools"}};
}

DevelopmentStep ListedConnectionProvider::developmentStep(const std::string&, const std::vector<DevelopmentMessage>&,
                                                          AgentEffort, DevelopmentMode) {
    throw ModelProviderError::unsupportedTools();
}

ShellModel::ShellModel(const std::vector<Conversation>& chats, const std::string& scheduledTasks) {
    ensureGuiApplication();
    // The files are written before the stores that read the same paths are handed to the model.
    // With no chats or tasks no file is made at all, which is the state of a first start.
    if (!chats.empty()) TessalConversationHistoryStore{folder / "conversations.json"}.save(chats);
    if (!scheduledTasks.empty()) writeFile(folder / "scheduled-tasks.json", scheduledTasks);
    auto voiceModel = std::make_unique<RecordingVoice>();
    TessalModelSelectionModel::Dependencies selectionDependencies;
    // Captures the outer shared pointer, not the provider in it: a test can set or replace
    // *connectionProvider after construction and the next connection built uses the new one.
    // `engineFound` works in the same way.
    selectionDependencies.providers.configured = [provider = connectionProvider](const ModelConnectionProfile&,
                                                                                 const std::string&) {
        if (!*provider) throw ModelProviderError::invalidSettings("No provider in this test.");
        return *provider;
    };
    auto selectionModel = std::make_unique<StandInModelSelection>(std::move(selectionDependencies));
    auto downloadsModel = std::make_unique<StandInDownloads>();
    // Taken before the owners are moved into the model below. These pointers own nothing and are
    // for use only while `model` lives.
    voice = voiceModel.get();
    selection = selectionModel.get();
    downloads = downloadsModel.get();
    AppModel::Ports ports;
    ports.sleeper = std::make_shared<ImmediateSleeper>();
    ports.stopOwnedRuntime = [] {};
    ports.engineExecutableFound = [found = engineFound] { return *found; };
    model = std::make_unique<AppModel>(
        UserDefaults::inMemory(),
        TessalAppConversationDependencies{TessalConversationHistoryStore{folder / "conversations.json"},
                                          std::make_unique<TessalNotificationsModel>(), std::move(voiceModel)},
        TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(folder / "sidebar.json"),
                                       std::make_unique<MCPConnectionsModel>(),
                                       std::make_unique<TessalScheduledTasksModel>(
                                           TessalScheduledTaskStore(folder / "scheduled-tasks.json"), nullptr)},
        TessalAppModelDependencies{
            std::move(selectionModel), std::move(downloadsModel), std::make_unique<TessalBalancesModel>(),
            std::make_shared<ModelCredentialStore>("ai.tessal.tests", std::make_shared<InMemorySecretStore>()),
            std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
        std::move(ports));
}

ScopedLocalization::ScopedLocalization() {
    // Comes first, because the localization is built over whatever store is the standard one at
    // that moment.
    UserDefaults::setStandard(UserDefaults::inMemory());
    localization_ =
        std::make_unique<TessalAppLocalization>(std::make_shared<TessalLocalization>(UserDefaults::standard()));
}

ScopedLocalization::~ScopedLocalization() {
    localization_.reset();
    UserDefaults::setStandard(nullptr);
}

ViewHarness::ViewHarness(AppModel& model, TessalAppLocalization& localization, bool refuseNetwork)
    : context_(&model, &localization), engine_(std::make_unique<QQmlEngine>()) {
    ensureGuiApplication();
    TessalShell::prepareEngine(*engine_, network_, context_);
    // Must follow prepareEngine(), which is given the refusing factory: the null set last makes
    // the engine fall back to Qt's own network access.
    if (!refuseNetwork) engine_->setNetworkAccessManagerFactory(nullptr);
    windows_ = std::make_unique<TessalWindowManager>(*engine_);
    context_.setWindows(windows_.get());
}

ViewHarness::~ViewHarness() {
    // The order matters. Loaded items go while their engine still exists, the context lets go of
    // the window manager before that is destroyed, and the engine goes before the context and the
    // network factory, which are members declared ahead of it.
    hosts_.clear();
    context_.setWindows(nullptr);
    windows_.reset();
    engine_.reset();
}

QQuickItem* ViewHarness::load(const QString& url, const QVariantMap& properties) {
    // Joins `hosts_` only on success; on each failing path it is destroyed on return.
    auto host = std::make_unique<QQuickWindow>();
    host->resize(1280, 840);
    QQmlComponent component(engine_.get(), QUrl(url));
    // Placed into its window before it completes, as a view of a real window is.
    QObject* object = component.isReady() ? component.beginCreate(engine_->rootContext()) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // The root may exist without being an item, or be null, which delete accepts.
        delete object;
        ADD_FAILURE() << url.toStdString() << ": " << component.errorString().toStdString();
        return nullptr;
    }
    // The first call places the item in the scene, the second makes the window its owner, so that
    // destroying the host destroys the view.
    item->setParentItem(host->contentItem());
    item->setParent(host.get());
    // Set between beginCreate() and completeCreate(), so that the view's completion handlers
    // already see these values.
    component.setInitialProperties(item, properties);
    component.completeCreate();
    if (component.isError()) {
        ADD_FAILURE() << url.toStdString() << ": " << component.errorString().toStdString();
        return nullptr;
    }
    // Replaces the size the view gave itself: each loaded view fills the 1280 by 840 window.
    item->setSize(host->size());
    hosts_.push_back(std::move(host));
    return item;
}

bool ViewHarness::render(QQuickWindow& window) {
    window.show();
    if (!processEventsUntil([&window] { return window.isExposed(); })) return false;
    // The render loop's own next frame, text layout and image loading included; a grab would
    // draw one more and copy the whole window.
    int frames = 0;
    // Connected after the window is exposed, so only later frames count; update() then asks for
    // one even if nothing in the scene changed.
    const auto counter = QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    window.update();
    const bool rendered = processEventsUntil([&frames] { return frames > 0; });
    // The lambda refers to the local `frames`, so it must not stay connected after the return.
    QObject::disconnect(counter);
    return rendered;
}

LoopbackListener::LoopbackListener() {
    ensureGuiApplication();
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, hence the loop. Each is counted
        // and closed unread.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            socket->close();
            socket->deleteLater();
        }
    });
    // Port 0 lets the system pick a free port, which port() then reports.
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
}

QObject* findNamed(QObject* root, const QString& objectName) {
    if (!root) return nullptr;
    if (root->objectName() == objectName) return root;
    // Searches the whole tree of QObject children, so an object found there wins over one
    // reachable only through visual children.
    if (auto* found = root->findChild<QObject*>(objectName)) return found;
    // Items placed into other items (a window's content, a popup's) are reached through
    // their visual children as well.
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findNamed(child, objectName)) return found;
    if (auto* window = qobject_cast<QQuickWindow*>(root)) return findNamed(window->contentItem(), objectName);
    return nullptr;
}

std::vector<QQuickItem*> findVisibleNamed(QQuickItem* root, const QString& objectName) {
    std::vector<QQuickItem*> found;
    // A hidden item ends the search of its branch, since its children are not visible either.
    if (!root || !root->isVisible()) return found;
    if (root->objectName() == objectName) found.push_back(root);
    for (QQuickItem* child : root->childItems()) {
        auto below = findVisibleNamed(child, objectName);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// Empty both for a null object or one without an accessible interface and for an empty text: a
// caller cannot tell these apart.
QString accessibleText(QObject* object, int text) {
    QAccessibleInterface* interface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    return interface ? interface->text(static_cast<QAccessible::Text>(text)) : QString();
}

std::vector<ViewSource> viewSources() {
    std::vector<ViewSource> sources;
    for (QDirIterator it(QStringLiteral(":/Tessal/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        sources.push_back({file.fileName(), file.readAll()});
    }
    // Without this, a check that loops over the sources would pass by looking at nothing.
    EXPECT_FALSE(sources.empty()) << "the views' files were not found";
    return sources;
}

}  // namespace tessal::test
