/*
 * Drives the model's start-up step by step and checks its order, its sharing between callers, and
 * how cancelling and quitting end it. The steps write their names to the trace, and some can be
 * held open so that a test can act in the middle of an attempt. A call made during an attempt
 * joins it; every caller's callback adds to `returned`, whether or not the attempt completed. The
 * last test checks which composer mode a start opens in for several saved states.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Support/SavedChatsAppTest.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

class AppStartup : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        model = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper);
        // Building the model already writes to the trace; clearing it leaves only the steps of the
        // start-up for the exact comparison below.
        trace->clear();
    }

    // The default token has no stop source behind it, so such a caller can never be cancelled. The
    // callback counts callers that returned, not attempts that succeeded.
    void start(std::stop_token caller = {}) {
        model->start(noKeys(), caller, [this] { ++returned; });
    }
    // Replies within the call and with no key, so the start-up neither waits for stored keys nor
    // needs any.
    static AppModel::KeyReader noKeys() {
        return [](Uuid, std::function<void(std::optional<std::string>)> reply) { reply(std::nullopt); };
    }
    long count(const std::string& step) const { return std::count(trace->begin(), trace->end(), step); }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    // Declared after the folder, trace, executor and sleeper it is built from, so it is destroyed
    // before them.
    std::unique_ptr<TracedAppModel> model;
    int returned = 0;
};

TEST_F(AppStartup, RunsItsStepsInOrderOnce) {
    start();
    executor->runUntilIdle();
    // The full list is compared, so an extra step fails too. No workspace is set here, hence no
    // "loadWorkspace" between the balances and the engine.
    EXPECT_EQ(*trace, (std::vector<std::string>{"requestLocalCredentialSynchronization", "prepareActiveConnection",
                                                "connectionBalances.start", "startEngine", "startPeriodicRefresh",
                                                "scheduledTasks.start"}));
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(model->startup()->completed());

    // The second caller still gets its callback, which takes `returned` to 2, though no step runs
    // again.
    start();
    executor->runUntilIdle();
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(count("prepareActiveConnection"), 1) << "a completed start-up starts nothing";
}

TEST_F(AppStartup, ACloudConnectionRefreshesInsteadOfStartingTheEngine) {
    // With a connection that is not built in, refreshing the models takes the place of starting
    // the engine.
    model->selection()->builtin = false;
    start();
    executor->runUntilIdle();
    EXPECT_EQ(count("refreshModels"), 1);
    EXPECT_EQ(count("startEngine"), 0);
}

TEST_F(AppStartup, ARememberedWorkspaceIsLoadedBeforeTheEngine) {
    model->workspace()->state()->setWorkspaceURL(folder.path());
    start();
    executor->runUntilIdle();
    // Gives the position of a step's first entry, or the trace's length if it is missing. A
    // workspace that was never loaded therefore fails the comparison with the engine.
    auto at = [this](const std::string& step) {
        return std::find(trace->begin(), trace->end(), step) - trace->begin();
    };
    EXPECT_LT(at("connectionBalances.start"), at("loadWorkspace"));
    EXPECT_LT(at("loadWorkspace"), at("startEngine"));
}

TEST_F(AppStartup, ConcurrentCallersShareOneAttempt) {
    // Keeps the preparation from finishing until the test calls held(), so the second start surely
    // arrives while the first is under way.
    model->selection()->holdPreparation = true;
    start();
    start();
    executor->runUntilIdle();
    EXPECT_EQ(returned, 0);
    model->selection()->held();
    executor->runUntilIdle();
    // One release answers both callers, and the single preparation shows that they shared the
    // attempt.
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(count("prepareActiveConnection"), 1);
}

TEST_F(AppStartup, ACancelledAttemptIsRetriedByTheCallerThatWaited) {
    model->selection()->holdPreparation = true;
    std::stop_source first;
    start(first.get_token());
    start();
    executor->runUntilIdle();
    // The held step is not broken off: the stop is noticed once the preparation is released,
    // before the balances start.
    first.request_stop();
    model->selection()->held();
    executor->runUntilIdle();
    // The starter returns; the waiting caller starts the next attempt itself.
    EXPECT_EQ(returned, 1);
    // Preparation is still set to hold, so the second attempt now waits in it as well. That gives
    // two preparations and no balances yet.
    EXPECT_EQ(count("connectionBalances.start"), 0);
    EXPECT_EQ(count("prepareActiveConnection"), 2);
    // Releases the second attempt, which belongs to a caller without a stop source and so runs to
    // its end.
    model->selection()->held();
    executor->runUntilIdle();
    EXPECT_EQ(returned, 2);
    EXPECT_TRUE(model->startup()->completed());
    EXPECT_EQ(count("requestLocalCredentialSynchronization"), 2) << "a retry runs every step again";
}

TEST_F(AppStartup, ACancelledJoinerStillWaitsAndStartsNothing) {
    model->selection()->holdPreparation = true;
    std::stop_source first;
    std::stop_source second;
    start(first.get_token());
    start(second.get_token());
    executor->runUntilIdle();
    // Stops only the caller that joined; the attempt belongs to the first caller and goes on.
    second.request_stop();
    EXPECT_EQ(returned, 0) << "a joiner's wait is not cut short";
    first.request_stop();
    model->selection()->held();
    executor->runUntilIdle();
    EXPECT_EQ(returned, 2);
    // Once the first caller is stopped too, the joiner finds its own token stopped and begins no
    // attempt of its own. In the test before, the joiner was not cancelled and a second
    // preparation followed.
    EXPECT_EQ(count("prepareActiveConnection"), 1);
    EXPECT_FALSE(model->startup()->completed());
}

// Quitting at each check point: no later step runs, and the start-up stays undone.
TEST_F(AppStartup, QuittingStopsItAtEachCheckPoint) {
    // `hold` keeps one step open, `release` lets it finish, and `firstSkipped` names the step that
    // would have come next.
    struct Case {
        const char* name;
        std::function<void(TracedAppModel&)> hold;
        std::function<void(TracedAppModel&)> release;
        const char* firstSkipped;
    };
    const std::vector<Case> cases = {
        {"after the connection", [](TracedAppModel& m) { m.selection()->holdPreparation = true; },
         [](TracedAppModel& m) { m.selection()->held(); }, "connectionBalances.start"},
        {"after the workspace",
         [this](TracedAppModel& m) {
             m.holdWorkspace = true;
             m.workspace()->state()->setWorkspaceURL(folder.path());
         },
         [](TracedAppModel& m) { m.heldWorkspace(); }, "startEngine"},
        {"after the engine", [](TracedAppModel& m) { m.holdEngine = true; }, [](TracedAppModel& m) { m.heldEngine(); },
         "startPeriodicRefresh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace->clear();
        returned = 0;
        // The new model is built before the old one is destroyed. What construction writes to the
        // trace does no harm here, as the checks count only named steps of the start-up.
        model = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper);
        c.hold(*model);
        start();
        executor->runUntilIdle();
        // Quitting begins while the step is still held. The step then finishes normally, so it is
        // the check after it that must stop the rest: for a held engine, "startPeriodicRefresh"
        // never appears.
        model->shutdownAsync([] {});
        c.release(*model);
        executor->runUntilIdle();
        EXPECT_EQ(returned, 1);
        EXPECT_EQ(count(c.firstSkipped), 0);
        EXPECT_EQ(count("scheduledTasks.start"), 0);
        EXPECT_FALSE(model->startup()->completed());
        start();
        executor->runUntilIdle();
        EXPECT_EQ(returned, 2) << "after quitting, start returns at once";
    }
}

// The re-read of a long history at start is the model's own work: a model destroyed
// while it parses stops and joins it, so nothing of the model runs on past it (a worker
// left running meets the static destructors when the program returns from main).
TEST_F(AppStartup, TheHistoryReReadEndsWithTheModel) {
    // The fixture's own model also holds the executor, so it has to go first for the count of
    // owners below to come down to 1.
    model.reset();
    // 3000 titles of 200 characters make 600,000 characters of titles alone, so reading them takes
    // long enough for the model to be destroyed meanwhile.
    std::vector<Conversation> chats(3000);
    for (auto& chat : chats) {
        chat.id = Uuid::random();
        chat.title = std::string(200, 't');
        chat.updatedAt = Date::now();
    }
    TessalConversationHistoryStore{folder / "conversations.json"}.save(chats);
    // How far the reading has got when the model goes varies from run to run, so it is tried three
    // times.
    for (int round = 0; round < 3; ++round) {
        auto seeded = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper);
        seeded.reset();
        // The fixture's pointer is the one owner left; a worker that still held the executor would
        // raise the count.
        EXPECT_EQ(executor.use_count(), 1) << "a worker of the model outlived it";
    }
}

// Every start opens as every new chat does, by the one rule: where a first message can be
// sent, in Chat without a project (whatever was saved before), in Work on the project of an
// earlier start, in Chat when that project was deleted since; a project opened on the
// unsent chat then brings Work.
class StartMode : public SavedChatsAppTest<TracedAppModel> {};

TEST_F(StartMode, EveryStartOpensWhereAFirstMessageCanBeSent) {
    const auto project = folder / "project";
    std::filesystem::create_directories(project);
    // One row is one state on disk and in the defaults before a start, with the mode expected
    // after it.
    struct Row {
        const char* name;
        int savedChats;
        bool projectsInTheSidebar;
        bool projectChosenBefore;
        ComposerMode mode;
        // The project chosen before was deleted since: its load at start fails.
        bool projectDeleted = false;
    };
    const Row rows[] = {
        {"a first start", 0, false, false, ComposerMode::chat},
        {"one saved chat", 1, false, false, ComposerMode::chat},
        {"saved chats", 3, false, false, ComposerMode::chat},
        {"projects in the sidebar, none chosen", 2, true, false, ComposerMode::chat},
        {"a project chosen at an earlier start", 2, true, true, ComposerMode::agent},
        {"a project chosen before, no chat saved", 0, false, true, ComposerMode::agent},
        {"a project chosen at an earlier start, deleted since", 2, true, true, ComposerMode::chat, true},
        {"a project chosen before, deleted since, no chat saved", 0, false, true, ComposerMode::chat, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The model of the row before goes first, so it is no longer there when its files and
        // defaults are replaced.
        model.reset();
        // Forgets the project chosen in the row before. The sidebar's file is removed for the same
        // reason, and removing a file that does not exist is no error.
        defaults = UserDefaults::inMemory();
        std::filesystem::remove(folder / "storage" / "sidebar.json");
        std::vector<Conversation> chats;
        for (int at = 0; at < row.savedChats; ++at) {
            chats.push_back(
                chat("Saved " + std::to_string(at), at == 0 ? std::optional(project.string()) : std::nullopt));
            // The first saved chat is in Work on the project, the others in Chat. With "one saved
            // chat" the only chat is in Work, yet the start must open in Chat, so the saved mode
            // does not decide.
            chats.back().mode = at == 0 ? "Agent" : "Chat";
            chats.back().messages.emplace_back(Uuid::random(), "user", "Earlier");
        }
        if (row.projectsInTheSidebar) {
            SidebarOrganization organization;
            organization.updateProject(project.string(), "Project", {project.string()});
            organization.updateProject((folder / "other").string(), "Other", {(folder / "other").string()});
            for (const auto& saved : chats) organization.registerConversation(saved.id);
            SidebarOrganizationStore{folder / "storage" / "sidebar.json"}.save(organization);
        }
        // The "deleted" folder is never created, which to the model looks the same as one that was
        // removed.
        const auto chosen = row.projectDeleted ? folder / "deleted" : project;
        if (row.projectChosenBefore) defaults->setString("workspacePath", chosen.string());
        start(chats);
        if (row.projectDeleted) {
            // The start loads the chosen folder, as it does before the engine starts.
            bool loaded = false;
            model->workspace()->loadWorkspaceFolder(chosen, std::nullopt, std::nullopt, std::nullopt,
                                                    [&loaded] { loaded = true; });
            // Waits for the load's own callback and not merely for an idle executor, so the error
            // and the mode are read after the load has failed.
            executor->runUntil([&loaded] { return loaded; });
            EXPECT_TRUE(model->workspaceError());
        }
        // The start opens on an unsent chat and selects none of the saved ones.
        EXPECT_FALSE(model->selectedConversationID());
        EXPECT_EQ(model->composer()->mode(), row.mode);
        if (row.mode == ComposerMode::agent) {
            // The project's workspace loads at start; then the first message goes out.
            model->workspace()->state()->developmentWorkspace = std::make_shared<DevelopmentWorkspace>(project);
            // The workspace is assigned straight to the field, which announces nothing, so the
            // signal is sent by hand.
            emit model->workspace()->state()->developmentWorkspaceChanged();
        }
        model->composer()->setDraft("Hello");
        // Must hold in every row: in Work with the workspace loaded, and in Chat with no project,
        // even after the chosen one failed to load.
        EXPECT_TRUE(model->conversations()->canSend());
        // The rows with a deleted project come here too: opening a folder that does exist moves
        // them from Chat to Work.
        if (row.mode == ComposerMode::chat) {
            // A project opened on the unsent chat brings Work.
            model->workspace()->state()->setWorkspaceURL(project);
            model->workspace()->state()->developmentWorkspace = std::make_shared<DevelopmentWorkspace>(project);
            emit model->workspace()->state()->developmentWorkspaceChanged();
            EXPECT_EQ(model->composer()->mode(), ComposerMode::agent);
        }
        // Shuts the foreground run down before the next row replaces the model. The handles it
        // returns are not waited on; draining the executor handles what was queued.
        for (const auto& handle : model->foregroundRun()->shutdown()) (void)handle;
        executor->runUntilIdle();
    }
}

}  // namespace
}  // namespace tessal::test
