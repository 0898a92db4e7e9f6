/*
 * Assembles an application model for tests and drives its asynchronous work to an end by running
 * the manual executor until a condition holds. The constructor gives one shared trace to the
 * sub-models it creates, to the stopOwnedRuntime port and to the model's own overrides, so a test
 * reads the order of calls across them from a single list. The workspace and engine steps record
 * themselves first, then either finish at once or park their continuation for the test to call.
 */
#include "TessalApp/Support/AppTestSupport.h"

#include <QCoreApplication>

#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal::test {

void ensureQtApplication() {
    // QCoreApplication keeps referring to argc and argv, so they are static and last as long as
    // the application object.
    static int argc = 1;
    static char name[] = "tests_TessalApp";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

std::vector<Conversation> chatsWithARunningReply(const std::vector<std::string>& titles) {
    std::vector<Conversation> chats;
    for (const auto& title : titles) {
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = title;
        chat.messages.emplace_back(Uuid::random(), "user", "Do it");
        // The empty text with a ResponseActivity is what makes this reply a running one; the
        // user's message has neither.
        chat.messages.emplace_back(Uuid::random(), "assistant", "", ResponseActivity(Date::now()));
        chats.push_back(std::move(chat));
    }
    return chats;
}

void stopModelWork(AppModel& model, ManualExecutor& executor) {
    // The range is evaluated once, so shutdown() has returned before the first wait begins; the
    // handles are then awaited in turn.
    for (const auto& handle : model.foregroundRun()->shutdown())
        executor.runUntil([&handle] { return handle.isDone(); });
    if (const auto followUps = model.followUpQuestions()->cancel())
        executor.runUntil([&followUps] { return followUps->isDone(); });
}

void waitForHistoryWrites(AppModel& model, ManualExecutor& executor) {
    // The count is read again at each check, so a write started by work the executor runs
    // meanwhile is waited for too.
    executor.runUntil([&model] { return model.historySaves().writesInFlight() == 0; });
}

namespace {

AppModel::Ports ports(std::shared_ptr<ManualExecutor> executor, std::shared_ptr<ManualSleeper> sleeper, Trace trace) {
    return {std::move(executor), std::move(sleeper), [trace] { trace->push_back("stopOwnedRuntime"); }};
}

}  // namespace

// Null defaults become an in-memory store, and a null scheduledTasks becomes a traced one. The
// trace is copied for each base argument and moved only into trace_, which is initialised after
// the base; moving it earlier would leave a null pointer.
TracedAppModel::TracedAppModel(const std::filesystem::path& root, Trace trace, std::shared_ptr<ManualExecutor> executor,
                               std::shared_ptr<ManualSleeper> sleeper, std::shared_ptr<UserDefaults> defaults,
                               std::unique_ptr<TessalScheduledTasksModel> scheduledTasks)
    : AppModel(
          defaults ? std::move(defaults) : UserDefaults::inMemory(),
          TessalAppConversationDependencies{TessalConversationHistoryStore{root / "conversations.json"},
                                            std::make_unique<TracedNotifications>(trace),
                                            std::make_unique<TracedVoice>(trace)},
          TessalAppWorkspaceDependencies{
              std::make_unique<TessalSidebarState>(root / "sidebar.json"),
              std::make_unique<TracedMCPConnections>(trace),
              scheduledTasks ? std::move(scheduledTasks) : std::make_unique<TracedScheduledTasks>(trace)},
          TessalAppModelDependencies{std::make_unique<TracedModelSelection>(trace),
                                     std::make_unique<TracedDownloads>(trace), std::make_unique<TracedBalances>(trace),
                                     nullptr, std::make_unique<TracedLocalAuthentication>(trace), nullptr},
          ports(std::move(executor), std::move(sleeper), trace)),
      trace_(std::move(trace)) {}

void TracedAppModel::loadWorkspace(const std::filesystem::path&, std::optional<std::string>,
                                   std::function<void()> done) {
    trace_->push_back("loadWorkspace");
    // The flag is read at the call, so a test sets it beforehand and later calls heldWorkspace
    // itself to let the model go on.
    if (holdWorkspace)
        heldWorkspace = std::move(done);
    else
        done();
}

void TracedAppModel::startEngine(std::function<void()> done) {
    trace_->push_back("startEngine");
    if (holdEngine)
        heldEngine = std::move(done);
    else
        done();
}

void TracedAppModel::refreshModels(bool, std::function<void()> done) {
    trace_->push_back("refreshModels");
    done();
}

}  // namespace tessal::test
