// An agent run of the automation centre mirrored into its chat, model only (no views), on
// Qt's main thread: a chat request handed to the centre in a history of 200 chats of 50
// messages, then a trail of 32 events reported to the chat message one event at a time
// (`reportAgentProgress` with the whole trail so far, not finished) and once more
// finished. It reports the main thread's time of each report (aim: 2 ms) and how often
// the history file was written, for the reports sent in one burst and for reports 100 ms
// apart; the history's saves are coalesced, so a burst writes it once, after the last
// report, and spaced reports write it at most once per coalescing interval. Run by hand
// from a Release build: build-release/bench/AutomationTrailMirrorBench.

#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/UserDefaults.h"
#include "Support/ListingEngine.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

namespace {

using namespace tessal;

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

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

// Counts the times a file of the folder was written in full (closed after writing, or
// moved into place), by name.
class WriteCounter {
public:
    WriteCounter(const std::filesystem::path& folder, std::string name) : name_(std::move(name)) {
        descriptor_ = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(descriptor_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~WriteCounter() { ::close(descriptor_); }
    int take() {
        alignas(inotify_event) char buffer[16384];
        int writes = 0;
        for (;;) {
            const auto length = ::read(descriptor_, buffer, sizeof buffer);
            if (length <= 0) return writes;
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && name_ == event->name) ++writes;
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int descriptor_ = -1;
    std::string name_;
};

// The built-in engine with one installed model, connected.
class BenchSelection : public TessalModelSelectionModel {
public:
    BenchSelection()
        : TessalModelSelectionModel(Dependencies{nullptr, std::nullopt, std::make_shared<bench::ListingEngine>(), {}}) {
        setIsConnected(true);
        setSelectedModel("qwen3");
        setModels({LocalModel{"qwen3"}});
    }
};

std::vector<Conversation> history() {
    std::vector<Conversation> chats;
    for (int index = 0; index < 200; ++index) {
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = "Chat " + std::to_string(index);
        chat.updatedAt = Date::now().addingSeconds(-index * 60.0);
        for (int turn = 0; turn < 25; ++turn) {
            chat.messages.emplace_back(Uuid::random(), TessalChatMessageRole::user,
                                       "A question of some length about the project, number " + std::to_string(turn));
            chat.messages.emplace_back(Uuid::random(), TessalChatMessageRole::assistant,
                                       std::string(600, 'a') + " an answer " + std::to_string(turn));
        }
        chats.push_back(std::move(chat));
    }
    return chats;
}

std::string trailEvent(int index) {
    return "Step " + std::to_string(index) + ": clicked the control named Downloads in Firefox and read the window " +
           "again; the list of downloads shows 3 entries and the toolbar is unchanged.";
}

struct Figures {
    std::vector<double> values;
    void print(const char* what) const {
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%s: %zu reports, median %.3f ms, longest %.3f ms (aim 2 ms)\n", what, sorted.size(),
                    sorted[sorted.size() / 2], sorted.back());
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    TemporaryDirectory folder;
    const auto file = folder.path / "conversations.json";
    TessalConversationHistoryStore{file}.save(history());
    QObject context;
    AppModel model(
        UserDefaults::inMemory(),
        TessalAppConversationDependencies{TessalConversationHistoryStore{file},
                                          std::make_unique<TessalNotificationsModel>(),
                                          std::make_unique<TessalVoiceModel>()},
        TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(folder.path / "sidebar.json"),
                                       std::make_unique<MCPConnectionsModel>(),
                                       std::make_unique<TessalScheduledTasksModel>()},
        TessalAppModelDependencies{std::make_unique<BenchSelection>(), std::make_unique<TessalModelDownloads>(),
                                   std::make_unique<TessalBalancesModel>(), nullptr,
                                   std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
        AppModel::Ports{std::make_shared<QtMainExecutor>(&context), TessalAppSleeper::timers(&context), [] {}});
    runFor(500);

    // Each pass hands one chat request to the centre and mirrors a whole trail into it.
    WriteCounter writes(folder.path, "conversations.json");
    // The writes from now until a second passes without one.
    const auto settle = [&writes] {
        int written = writes.take();
        for (int quiet = 0; quiet < 4;) {
            runFor(250);
            const int more = writes.take();
            written += more;
            quiet = more > 0 ? 0 : quiet + 1;
        }
        return written;
    };
    const auto pass = [&](const char* what, int spacing) {
        model.conversations()->newConversation();
        model.composer()->setMode(ComposerMode::chat);
        model.composer()->setDraft("Press the button in Target");
        model.sending()->send();
        for (int waited = 0; !model.agentTools()->agentConversation && waited < 100; ++waited) runFor(50);
        if (!model.agentTools()->agentConversation) {
            std::fprintf(stderr, "the request was not handed to the centre (can send %d, status %s)\n",
                         int(model.conversations()->canSend()), model.statusMessage().value_or("").c_str());
            return false;
        }
        const Uuid request = model.agentTools()->agentConversation->id;
        const Uuid chat = model.agentTools()->agentConversation->conversationID;
        settle();

        Figures figures;
        std::vector<std::string> trail;
        const double passStart = threadMilliseconds();
        for (int index = 1; index <= 33; ++index) {
            const bool finished = index == 33;
            if (!finished) trail.push_back(trailEvent(index));
            // The report and the main-thread work it queued.
            const double start = threadMilliseconds();
            model.automation()->runs()->reportAgentProgress(request, finished ? "Done" : "Working", trail, finished);
            QCoreApplication::processEvents();
            figures.values.push_back(threadMilliseconds() - start);
            if (spacing > 0) runFor(spacing);
        }
        const int written = settle();
        const double whole = threadMilliseconds() - passStart;
        const auto saved = TessalConversationHistoryStore{file}.load();
        const auto found =
            std::find_if(saved.begin(), saved.end(), [&chat](const Conversation& c) { return c.id == chat; });
        const bool finalSaved = found != saved.end() && !found->messages.empty() &&
                                found->messages.back().content.find("Step 32:") != std::string::npos &&
                                found->messages.back().activity &&
                                found->messages.back().activity->state() != ResponseActivity::State::working;
        figures.print(what);
        std::printf(
            "%s: history written %d times; final state %s; the main thread's whole time from the first "
            "report to the last save %.1f ms\n",
            what, written, finalSaved ? "saved" : "NOT saved", whole);
        return true;
    };
    if (!pass("burst", 0)) return 1;
    if (!pass("100 ms apart", 100)) return 1;
    return 0;
}
