#pragma once

// What the window code's tests share: one offscreen Qt Quick application (software
// renderer, Basic style), an application model over stand-in sub-models in a temporary
// root, the views of one QML engine prepared as the application prepares its own, and a
// loopback listener that counts the connections it is offered.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelDomain/Providers/ModelProvider.h"
#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "Tessal/Shell/TessalWindowManager.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Support/TessalAppLocalization.h"
#include "support/TestSupport.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace tessal::test {

// Creates the process's QGuiApplication once, offscreen unless QT_QPA_PLATFORM says
// otherwise.
void ensureGuiApplication();

// Runs the event loop until `condition` holds or `milliseconds` pass; whether it held.
bool processEventsUntil(const std::function<bool()>& condition, int milliseconds = 5000);
// Runs the event loop until `condition` holds: the state a test needs before it goes on.
// The deadline only bounds a failure, far above a busy machine's slowest turn; a timeout
// fails the test at the caller, naming `what` it waited for.
bool waitUntil(const std::function<bool()>& condition, const char* what, int milliseconds = 20000,
               const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Runs the event loop for a while, so that queued work (and any request) can happen. Only
// for a check that something does not happen when no sign marks the step it would follow.
void processEventsFor(int milliseconds);

class RecordingVoice : public TessalVoiceModel {
public:
    void end(bool cancelResponse) override { ends.push_back(cancelResponse); }
    std::vector<bool> ends;
};

class StandInModelSelection : public TessalModelSelectionModel {
public:
    using TessalModelSelectionModel::TessalModelSelectionModel;
    QString connectionLabel() const override { return label; }
    using TessalModelSelectionModel::setBuiltinClient;
    using TessalModelSelectionModel::setIsConnected;
    using TessalModelSelectionModel::setModels;
    using TessalModelSelectionModel::setSelectedModel;
    using TessalModelSelectionModel::setShownRefresh;
    void prepareActiveConnection(KeyReader, std::function<bool()>, std::function<void()> done) override {
        ++preparations;
        if (hold)
            held = std::move(done);
        else
            done();
    }
    QString label;
    bool hold = false;
    int preparations = 0;
    std::function<void()> held;
};

class StandInDownloads : public TessalModelDownloads {
public:
    bool hasActiveTransfer() const override { return active; }
    QString activeTag() const override { return tag; }
    void setTransfer(bool isActive, QString transferTag) {
        active = isActive;
        tag = std::move(transferTag);
        emit activeChanged();
    }
    bool active = false;
    QString tag;
};

// What a saved or edited connection talks to in a view test: a fixed model list; a chat
// fails with `chatError` when it is set, and tools are always there.
class ListedConnectionProvider : public ModelProvider {
public:
    std::vector<LocalModel> listed;
    std::string chatError;
    std::vector<LocalModel> models() override { return listed; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override;
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override;
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override;
};

// Runs each wait on the next turn of the event loop, so that a shut-down ends at once.
class ImmediateSleeper : public TessalAppSleeper {
public:
    void after(std::chrono::milliseconds delay, std::function<void()> then) override;
};

// An application model over the stand-ins, saving into a temporary folder, with no
// engine to stop, waits that end at once and connection keys kept in memory.
struct ShellModel {
    // `chats` are the saved history the model starts from; `scheduledTasks`, when not
    // empty, the bytes of the scheduled tasks' file it finds.
    explicit ShellModel(const std::vector<Conversation>& chats = {}, const std::string& scheduledTasks = {});

    TemporaryDirectory folder;
    RecordingVoice* voice = nullptr;
    StandInModelSelection* selection = nullptr;
    StandInDownloads* downloads = nullptr;
    // Whether the local engine's executable is found.
    std::shared_ptr<bool> engineFound = std::make_shared<bool>(false);
    // What every saved or edited connection talks to; none: building one fails.
    std::shared_ptr<std::shared_ptr<ModelProvider>> connectionProvider =
        std::make_shared<std::shared_ptr<ModelProvider>>();
    std::unique_ptr<AppModel> model;
};

// The interface language over a private standard store, restored afterwards.
class ScopedLocalization {
public:
    ScopedLocalization();
    ~ScopedLocalization();
    TessalAppLocalization& get() { return *localization_; }

private:
    std::unique_ptr<TessalAppLocalization> localization_;
};

// The application's refusing network access, counting the requests it refused: a count
// above zero means that a view tried to fetch something, though nothing left the machine.
class CountingRefusingNetworkAccessFactory : public TessalRefusingNetworkAccessFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
    int refused() const { return refused_.load(); }

private:
    std::atomic<int> refused_{0};
};

// One QML engine with the application's preparation (or, with `refuseNetwork` false,
// the engine's own network access), its view context and a window manager.
class ViewHarness {
public:
    ViewHarness(AppModel& model, TessalAppLocalization& localization, bool refuseNetwork = true);
    ~ViewHarness();

    QQmlEngine& engine() { return *engine_; }
    TessalWindowManager& windows() { return *windows_; }
    // Creates a component from `url` (with `properties`) inside a plain window that the
    // harness keeps; null (and a test failure) when it does not load.
    QQuickItem* load(const QString& url, const QVariantMap& properties = {});
    // Shows `window` and waits until its render loop has drawn a frame; false when none came.
    static bool render(QQuickWindow& window);
    // The requests the views made through the refusing network access so far.
    int refusedRequests() const { return network_.refused(); }

private:
    CountingRefusingNetworkAccessFactory network_;
    TessalViewContext context_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<TessalWindowManager> windows_;
    std::vector<std::unique_ptr<QQuickWindow>> hosts_;
};

// A loopback TCP listener that counts the connections made to it.
class LoopbackListener : public QObject {
public:
    LoopbackListener();
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    int connections_ = 0;
};

// The item named `objectName` below `root` (items, popups and their contents).
QObject* findNamed(QObject* root, const QString& objectName);
// Every item named `objectName` below `root` that is visible, in tree order.
std::vector<QQuickItem*> findVisibleNamed(QQuickItem* root, const QString& objectName);

// The accessible text of `object` of kind `text` (QAccessible::Name, Description...).
QString accessibleText(QObject* object, int text);

// Every view's QML file in the application's resources, with its text: for checks that a
// rule holds in all of them. Fails the test when none is found.
struct ViewSource {
    QString path;
    QByteArray text;
};
std::vector<ViewSource> viewSources();

}  // namespace tessal::test
