// The workspace's panels drawn frame after frame in a window, as the user sees them:
//   diff      a change with a 20,000-line diff: from choosing it to its first frame (aim:
//             100 ms), then scrolled to its end 300 pixels a frame: the longest frame
//             (aim: 16 ms);
//   terminal  the command output of 200 KB receiving 1,000 chunks a second, 16 to a frame,
//             through the inspector's recording (which trims it to 150 KB past 200 KB):
//             the main thread's work per batch, from the first chunk to the frame that
//             shows them (aim: 2 ms);
//   divider   the inspector's divider dragged 4 pixels a frame beside a chat of 200
//             messages: the longest frame (aim: 16 ms);
//   activity  the activity panel following a working reply that gains 10 entries a second
//             up to 120: the longest frame (aim: 16 ms).
// Frames are drawn on the main thread (the basic render loop) and requested one after
// another, so that the gap between two frames is the work of one; each figure comes as
// wall time and as the main thread's processor time, which a busy machine does not
// inflate. Run by hand under a display (Xvfb will do) from a Release build:
//   build-release/bench/WorkspacePanelsFrameBench [diff|terminal|divider|activity]...

#include <QtQml/qqmlextensionplugin.h>
#include <stdlib.h>
#include <time.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UserDefaults.h"
#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalShell.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Support/TessalAppLocalization.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalLocalization/TessalLocalization.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

using namespace tessal;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The main thread's processor time, which other processes on the machine do not inflate.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Values in milliseconds with their median, 99th percentile and greatest.
struct Figures {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double at(double fraction) const {
        if (values.empty()) return 0;
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * (sorted.size() - 1) + 0.5))];
    }
    void print(const char* what) const {
        std::printf("%s: %zu, median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n", what, values.size(), at(0.5),
                    at(0.99), at(1.0));
    }
};

// A private folder, removed with its contents.
struct TemporaryDirectory {
    TemporaryDirectory() {
        std::string name = (std::filesystem::temp_directory_path() / "tessal-bench-XXXXXX").string();
        path = mkdtemp(name.data());
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// An application model over a private folder, holding `chats`, with the views' engine
// prepared as the application prepares its own.
class Stage {
public:
    explicit Stage(const std::vector<Conversation>& chats = {}) {
        TessalConversationHistoryStore{folder_.path / "conversations.json"}.save(chats);
        AppModel::Ports ports{std::make_shared<QtMainExecutor>(&context_), TessalAppSleeper::timers(&context_), [] {}};
        model_ = std::make_unique<AppModel>(
            UserDefaults::inMemory(),
            TessalAppConversationDependencies{TessalConversationHistoryStore{folder_.path / "conversations.json"},
                                              std::make_unique<TessalNotificationsModel>(),
                                              std::make_unique<TessalVoiceModel>()},
            TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(folder_.path / "sidebar.json"),
                                           std::make_unique<MCPConnectionsModel>(),
                                           std::make_unique<TessalScheduledTasksModel>()},
            TessalAppModelDependencies{std::make_unique<TessalModelSelectionModel>(),
                                       std::make_unique<TessalModelDownloads>(),
                                       std::make_unique<TessalBalancesModel>(), nullptr,
                                       std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
            std::move(ports));
        localization_ =
            std::make_unique<TessalAppLocalization>(std::make_shared<TessalLocalization>(UserDefaults::inMemory()));
        viewContext_ = std::make_unique<TessalViewContext>(model_.get(), localization_.get());
        TessalShell::prepareEngine(engine_, network_, *viewContext_);
    }
    ~Stage() {
        window_.reset();
        root_.reset();
    }

    AppModel& model() { return *model_; }
    QQuickWindow& window() { return *window_; }

    // Shows `qml` (a component of the Tessal module) in a window of this size.
    QQuickItem* show(const char* qml, int width, int height) {
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(width, height);
        window_->setColor(QColor(0x18, 0x18, 0x18));
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/WorkspacePanels.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.beginCreate(engine_.rootContext()));
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        item->setParentItem(window_->contentItem());
        item->setSize(QSizeF(width, height));
        component.completeCreate();
        root_.reset(item);
        window_->show();
        return item;
    }

    // The frames of one run: the wall time between two frames, and the main thread's
    // processor time in it.
    struct Frames {
        Figures wall;
        Figures thread;
        void print(const char* what) const {
            wall.print((std::string(what) + ", wall time").c_str());
            thread.print((std::string(what) + ", main-thread time").c_str());
        }
    };

    // Draws frame after frame; before each, `step` runs and says whether to go on.
    Frames frames(const std::function<bool()>& step) {
        Frames gaps;
        std::optional<Clock::time_point> last;
        double lastThread = 0;
        QEventLoop loop;
        const auto connection = QObject::connect(window_.get(), &QQuickWindow::frameSwapped, window_.get(), [&] {
            const auto now = Clock::now();
            const double thread = threadMilliseconds();
            if (last) {
                gaps.wall.add(milliseconds(now - *last));
                gaps.thread.add(thread - lastThread);
            }
            last = now;
            lastThread = thread;
            if (!step()) {
                loop.quit();
                return;
            }
            window_->update();
        });
        window_->update();
        loop.exec();
        QObject::disconnect(connection);
        return gaps;
    }

    // Lets a few frames pass, so that what was loaded has settled.
    void settle() {
        int left = 10;
        frames([&] { return --left > 0; });
    }

private:
    TemporaryDirectory folder_;
    QObject context_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<TessalAppLocalization> localization_;
    std::unique_ptr<TessalViewContext> viewContext_;
    TessalRefusingNetworkAccessFactory network_;
    QQmlEngine engine_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

QQuickItem* child(QQuickItem* root, const char* name) {
    auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(name));
    if (!item) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(1);
    }
    return item;
}

// A change of a 20,000-line file: a third of the lines removed, a third added.
QVariantMap bigChange() {
    QString before;
    QString after;
    QString diff = QStringLiteral("--- a/big.cpp\n+++ b/big.cpp\n@@ -1,20000 +1,20000 @@\n");
    for (int line = 0; line < 20'000; ++line) {
        const QString text =
            QStringLiteral("    const auto value%1 = compute(%1, \"some text on the line\");").arg(line);
        const char mark = line % 3 == 0 ? '-' : line % 3 == 1 ? '+' : ' ';
        diff += QChar::fromLatin1(mark) + text + QLatin1Char('\n');
        if (mark != '+') before += text + QLatin1Char('\n');
        if (mark != '-') after += text + QLatin1Char('\n');
    }
    return {{"path", QStringLiteral("big.cpp")}, {"before", before}, {"after", after}, {"unifiedDiff", diff}};
}

void diffBench() {
    Stage stage;
    QQuickItem* view = stage.show(R"qml(
import QtQuick
import Tessal
ProjectChangesView {}
)qml",
                                  480, 820);
    stage.settle();
    const QVariantList changes{bigChange()};
    QQuickItem* lines = child(view, "diffLines");
    const auto chosen = Clock::now();
    const double chosenThread = threadMilliseconds();
    view->setProperty("changes", changes);
    view->setProperty("selectedChangePath", QStringLiteral("big.cpp"));
    std::optional<double> opened;
    double openedThread = 0;
    stage.frames([&] {
        if (lines->property("count").toInt() == 0) return true;
        opened = milliseconds(Clock::now() - chosen);
        openedThread = threadMilliseconds() - chosenThread;
        return false;
    });
    std::printf("diff: opened in %.1f ms, %.1f ms of the main thread (%d lines)\n", opened.value_or(-1), openedThread,
                lines->property("count").toInt());
    stage.settle();
    const auto scroll = stage.frames([&] {
        if (lines->property("atYEnd").toBool()) return false;
        lines->setProperty("contentY", lines->property("contentY").toReal() + 300);
        return true;
    });
    scroll.print("diff: frames scrolling 300 pixels each to the end");
    lines->setProperty("contentY", 0);
    stage.settle();
    const auto wheel = stage.frames([&] {
        if (lines->property("atYEnd").toBool()) return false;
        lines->setProperty("contentY", lines->property("contentY").toReal() + 60);
        return true;
    });
    wheel.print("diff: frames scrolling 60 pixels each to the end");
}

void terminalBench() {
    Stage stage;
    auto& model = stage.model();
    auto* inspector = model.workspace()->inspector();
    const Uuid chat = Uuid::random();
    inspector->beginDevelopmentOutput(chat, chat);
    inspector->setDisplayedConversationID(chat);
    std::string initial;
    for (int line = 0; initial.size() < 200'000; ++line)
        initial += "[" + std::to_string(line) + "/4000] Compiling src/module" + std::to_string(line % 40) + "/Source" +
                   std::to_string(line) + ".cpp\n";
    inspector->recordCommandOutput(initial.substr(0, 199'000));
    // As the conversation workspace wires it.
    stage.show(R"qml(
import QtQuick
import Tessal
Item {
    InspectorView {
        id: inspectorView
        appModel: App.model
    }
    CommandOutputPanel {
        id: terminal
        anchors.fill: parent
        Component.onCompleted: showInitial(inspectorView.terminalText())
        Connections {
            target: inspectorView
            function onTerminalOutputAppended(text) { terminal.appendOutput(text) }
            function onTerminalOutputTrimmed(characters, replacement) {
                terminal.trimOutput(characters, replacement)
            }
            function onTerminalOutputReset() { terminal.resetOutput(inspectorView.terminalText()) }
        }
    }
}
)qml",
               1000, 300);
    stage.settle();
    Figures appends;
    Figures appendsThread;
    Figures trimmingThread;
    int chunk = 0;
    int trims = 0;
    const auto until = Clock::now() + std::chrono::seconds(5);
    const auto batches = stage.frames([&] {
        if (Clock::now() >= until) return false;
        const auto start = Clock::now();
        const double startThread = threadMilliseconds();
        const int trimsBefore = trims;
        for (int i = 0; i < 16; ++i, ++chunk) {
            const std::size_t before = inspector->recordedTerminalBytes();
            inspector->recordCommandOutput("[" + std::to_string(chunk) + "/100000] Compiling src/module" +
                                           std::to_string(chunk % 40) + "/Next" + std::to_string(chunk) + ".cpp\n");
            inspector->trimTerminalOutput();
            trims += inspector->recordedTerminalBytes() < before;
        }
        appends.add(milliseconds(Clock::now() - start));
        (trims > trimsBefore ? trimmingThread : appendsThread).add(threadMilliseconds() - startThread);
        return true;
    });
    std::printf("terminal: %d chunks, %d trims to 150 KB\n", chunk, trims);
    appends.print("terminal: appending 16 chunks, wall time");
    appendsThread.print("terminal: appending 16 chunks, main-thread time");
    trimmingThread.print("terminal: appending 16 chunks with a trim, main-thread time");
    batches.print("terminal: batches of 16 chunks with their frame");
}

void dividerBench() {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "A long chat";
    chat.mode = "Agent";
    chat.updatedAt = Date::now();
    for (int i = 0; i < 200; ++i)
        chat.messages.push_back(ChatMessage::make(
            i % 2 ? "assistant" : "user",
            i % 2 ? "## Answer " + std::to_string(i) +
                        "\n\nHere is how it works, with **bold**, `code` and a list:\n\n- one\n- two\n\n```cpp\nint "
                        "main()\n{\n    return " +
                        std::to_string(i) + ";\n}\n```\n"
                  : "Question " + std::to_string(i) + ": how does this part of the project work?"));
    Stage stage({chat});
    stage.model().selectChatID(chat.id, false);
    QQuickItem* root = stage.show(R"qml(
import QtQuick
import Tessal
Item {
    InspectorView {
        id: inspectorView
        appModel: App.model
    }
    WorkspaceSplitView {
        objectName: "split"
        anchors.fill: parent
        kind: "inspector"
        panelContent: ProjectInspector {
            anchors.fill: parent
            view: inspectorView
        }
        WorkspaceContent {
            anchors.fill: parent
        }
    }
}
)qml",
                                  1400, 900);
    stage.settle();
    QQuickItem* split = child(root, "split");
    int frame = 0;
    const auto drag = stage.frames([&] {
        if (++frame > 300) return false;
        // Out to 630 and back, 4 pixels a frame, as a drag sets it.
        const int offset = (frame % 150) * 4;
        split->setProperty("preferredPanelWidth", frame % 300 < 150 ? 330 + offset : 630 - offset);
        return true;
    });
    drag.print("divider: frames of a drag beside 200 messages");
}

void activityBench() {
    Stage stage;
    auto& model = stage.model();
    model.composer()->setMode(ComposerMode::chat);
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = "Look through the project";
    submission.draft.prompt = submission.draft.enteredPrompt;
    const auto started = model.sending()->beginConversationResponse(submission);
    if (!started) {
        std::fprintf(stderr, "no response\n");
        std::exit(1);
    }
    const Uuid conversation = started->identity.conversationID;
    const Uuid message = started->identity.messageID;
    model.sending()->recordActivity("Reading the project", "src", conversation, message);
    model.activity()->openActivity(conversation, message, std::nullopt, std::nullopt);
    stage.show(R"qml(
import QtQuick
import Tessal
ActivityPanel {}
)qml",
               420, 860);
    stage.settle();
    int entries = 1;
    auto next = Clock::now();
    const auto follow = stage.frames([&] {
        if (entries >= 120) return false;
        if (Clock::now() >= next) {
            ++entries;
            model.sending()->recordActivity("Read src/module" + std::to_string(entries) + "/Source.cpp",
                                            "Lines 1 to 200 of src/module" + std::to_string(entries) + "/Source.cpp",
                                            conversation, message);
            next += std::chrono::milliseconds(100);
        }
        return true;
    });
    std::printf("activity: %d entries\n", entries);
    follow.print("activity: frames while following 10 entries a second");
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The renderer the application itself chooses on this machine.
    tessal::TessalRenderingBackend::applyAtStart();
    std::vector<std::string> runs(argv + 1, argv + argc);
    if (runs.empty()) runs = {"diff", "terminal", "divider", "activity"};
    for (const auto& run : runs) {
        if (run == "diff")
            diffBench();
        else if (run == "terminal")
            terminalBench();
        else if (run == "divider")
            dividerBench();
        else if (run == "activity")
            activityBench();
        else
            std::fprintf(stderr, "unknown: %s\n", run.c_str());
    }
    return 0;
}
