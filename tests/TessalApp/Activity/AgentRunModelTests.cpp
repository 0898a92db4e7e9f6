/*
 * Drives a whole app model through one chat's agent run and checks where its events, command
 * approvals, file reverts and questions end up. The base fixture stores two chats, gives both a
 * response and leaves chat A's in the foreground; a derived fixture adds a real project folder.
 * Tests control progress themselves: posted work moves when they run the manual executor, and
 * delayed saves when they fire the manual sleeper. Replies to approvals and questions arrive
 * through one-shot gates that can be inspected without blocking. The ownership tests depend on the
 * difference between selectChatID, which moves a running response to the background, and
 * setSelectedChatID, which changes the selection and leaves the run in the foreground.
 */
#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QSignalSpy>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalForegroundRunState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using EventKind = DevelopmentEvent::Kind;

// Holds the two chats, the manual clock and executor, and the helpers that start a run or ask for
// an approval. The chats a and b stay as they were saved, so tests use their ids and read current
// messages through stored() and response().
class AgentRunModel : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // The override comes before anything touches storage, so that the history file and the
        // model share the temporary folder.
        StoragePaths::overrideStorageRoot(folder / "storage");
        for (auto* chat : {&a, &b}) {
            chat->id = Uuid::random();
            chat->title = chat == &a ? "Chat A" : "Chat B";
            chat->mode = "Agent";
            chat->updatedAt = Date::now();
        }
        // The history is written before the model exists, because begin() selects these chats by
        // id and the model has to find them in its storage.
        TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({a, b});
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        // A response in each chat, with a working activity; A's stays in the foreground.
        responseB = begin(b).messageID;
        // B's generation is completed before A's begins, which leaves the foreground to A. B keeps
        // a message with an activity, which tests use as the response of a chat that is not
        // selected.
        model->foregroundRun()->complete(model->foregroundRun()->activeResponse()->generationID);
        identityA = begin(a);
        responseA = identityA.messageID;
    }

    // Sends a draft the way the composer does: select, fill in the draft, prepare, begin. The
    // draft goes in after the selection, since the submission is prepared for the chat that is
    // selected. The checks are EXPECT because Google Test's ASSERT macros need a function that
    // returns void.
    TessalResponseIdentity begin(const Conversation& chat) {
        model->selectChatID(chat.id, false);
        model->composer()->setDraft("Do it");
        const auto submission = model->sending()->prepareConversationSubmission();
        EXPECT_TRUE(submission);
        const auto started = model->sending()->beginConversationResponse(*submission);
        EXPECT_TRUE(started);
        return started->identity;
    }
    void TearDown() override {
        // Google Test calls TearDown even when SetUp failed, so there may be no model yet.
        if (model) {
            // The order matters: running work is stopped, its last callbacks are run, and then the
            // model goes. A callback left in the queue could otherwise reach a model that no
            // longer exists.
            stopModelWork(*model, *executor);
            executor->runUntilIdle();
            model.reset();
        }
        // Cleared after the model is gone, so that nothing it writes while closing lands outside
        // the temporary folder.
        StoragePaths::overrideStorageRoot({});
    }

    // Knows two chats: any chat whose id is not A's gets B's response.
    const Uuid& responseOf(const Conversation& chat) const { return chat.id == a.id ? responseA : responseB; }
    // Looks the chat up in the live model and throws if it is missing, so a wrong id ends the test
    // with an error. The reference points into the model's list, so take it again after a step
    // that may change the messages.
    const Conversation& stored(const Uuid& id) const {
        for (const auto& chat : model->chatList()->chats())
            if (chat.id == id) return chat;
        throw std::runtime_error("no chat");
    }
    const ChatMessage& response(const Conversation& chat) const {
        for (const auto& message : stored(chat.id).messages)
            if (message.id == responseOf(chat)) return message;
        throw std::runtime_error("no message");
    }

    // Chat A's response becomes an agent run, selected, that works until it is stopped.
    TessalResponseIdentity startAgent(const Conversation& chat) {
        // Only A's identity is kept from SetUp, so the helper cannot start a run for B.
        EXPECT_EQ(chat.id, a.id);
        model->selectChatID(a.id, false);
        auto run = model->foregroundRun();
        run->beginDevelopment(identityA);
        // The work polls its stop token every 5 ms and does not finish by itself. A test that
        // needs the run to be over must stop it; otherwise TearDown does.
        run->start(identityA,
                   TessalForegroundRunRoute::steerableDevelopment(std::make_shared<TessalForegroundSteering>()), [] {
                       while (!task::currentStopToken().stop_requested())
                           std::this_thread::sleep_for(std::chrono::milliseconds(5));
                   });
        return identityA;
    }

    // One approval as seen from the asking run: the gate receives the answer, and the stop source
    // stands for the run's own cancellation. Destroying the stop source is not a stop request, so
    // a test may drop the returned object while the approval still waits.
    struct Asked {
        std::shared_ptr<OneShotGate<bool>> gate = std::make_shared<OneShotGate<bool>>();
        std::stop_source run;
        CommandApproval approval{"make test", "Review this project command before it runs.",
                                 TessalDevelopmentApprovalAction::command};
    };
    std::shared_ptr<Asked> ask(const Uuid& generation) {
        auto asked = std::make_shared<Asked>();
        model->activity()->requests()->reviewDevelopmentCommand(asked->approval, generation, asked->run.get_token(),
                                                                OneShotReply<bool>(asked->gate));
        // The request is handled through the executor. After this it is either installed and
        // waiting or already declined, so a test can check it at once.
        executor->runUntilIdle();
        return asked;
    }
    // Gives no value while the approval waits, true for allowed and false for declined. The gate
    // is waited on only once it is resolved, so a pending approval cannot block the test.
    static std::optional<bool> answer(const Asked& asked) {
        return asked.gate->isResolved() ? std::optional(asked.gate->wait({})) : std::nullopt;
    }

    TemporaryDirectory folder;
    Conversation a, b;
    TessalResponseIdentity identityA;
    Uuid responseA, responseB;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    // Declared last so that it is destroyed before the executor, the sleeper and the folder it
    // works with.
    std::unique_ptr<TracedAppModel> model;
};

// Activity tracking.

TEST_F(AgentRunModel, DevelopmentEventsBecomeActivityEntries) {
    model->selectChatID(a.id, false);
    // Saves left over from SetUp are flushed first. Without this the check for an empty sleeper
    // below would see those instead of what the event caused.
    executor->runUntilIdle();
    while (sleeper->fireNext()) executor->runUntilIdle();
    // Counted rather than assumed to be zero, since starting the response may already have added
    // entries.
    const auto entriesBefore = response(a).activity->entries().size();
    model->activity()->recordDevelopmentActivity(DevelopmentEvent(EventKind::commandOutput, "out"), a.id,
                                                 responseOf(a));
    EXPECT_EQ(response(a).activity->entries().size(), entriesBefore) << "no activity content";
    EXPECT_TRUE(sleeper->pending.empty()) << "nothing saved";
    model->activity()->recordDevelopmentActivity(DevelopmentEvent(EventKind::assistant, "I will read the notes"), a.id,
                                                 responseOf(a));
    model->activity()->recordDevelopmentActivity(
        DevelopmentEvent(EventKind::toolStarted, "Reading notes.md", "read_file"), a.id, responseOf(a));
    const auto& entries = response(a).activity->entries();
    ASSERT_EQ(entries.size(), entriesBefore + 2);
    EXPECT_EQ(entries[entriesBefore].title(), "AI explanation");
    EXPECT_EQ(entries[entriesBefore + 1].title(), "Reading notes.md");
    // Two recorded events share one pending save: the second joins the delay that the first one
    // started.
    EXPECT_EQ(sleeper->pending.size(), 1u) << "one coalesced save";
}

TEST_F(AgentRunModel, SubagentEventsNeedAWorkingActivity) {
    const TessalSubagentIdentity helper(Uuid::random(), "Helper", "Check", "qwen3");
    model->activity()->recordSubagentEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()),
                                           a.id, responseOf(a));
    const auto& subagents = response(a).activity->subagents();
    ASSERT_TRUE(subagents);
    // The sub-agent is listed under the response that was named in the call, not under the chat as
    // a whole.
    ASSERT_EQ(subagents->size(), 1u);
    // The user message has no activity: nothing recorded, nothing saved.
    const auto before = sleeper->pending.size();
    model->activity()->recordSubagentEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()),
                                           a.id, stored(a.id).messages.front().id);
    EXPECT_EQ(sleeper->pending.size(), before);
}

TEST_F(AgentRunModel, TheActivityPanelTracksOnlyTheSelectedChat) {
    model->activity()->recordDevelopmentActivity(DevelopmentEvent(EventKind::status, "Inspecting"), a.id,
                                                 responseOf(a));
    // The id of the newest entry, which the event above has just added; the later openings use it
    // as a target that exists.
    const auto entry = response(a).activity->entries().back().id;
    model->setSelectedChatID(b.id);
    model->activity()->openActivity(a.id, responseOf(a), std::nullopt, entry);
    EXPECT_FALSE(model->navigation()->trackingSelection()) << "chat A is not selected";
    model->setSelectedChatID(a.id);
    // Turned on so that the check further down shows that opening an activity switches the
    // workspace panel off.
    model->navigation()->setShowWorkspace(true);
    QSignalSpy selections(model->navigation(), &TessalAppNavigationState::trackingSelectionChanged);
    // The third argument names a sub-agent and the fourth an entry. An id that the activity does
    // not contain leaves the selection as it was and sends no signal.
    model->activity()->openActivity(a.id, responseOf(a), Uuid::random(), std::nullopt);
    model->activity()->openActivity(a.id, responseOf(a), std::nullopt, Uuid::random());
    EXPECT_EQ(selections.count(), 0) << "an unknown sub-agent or entry";
    model->activity()->openActivity(a.id, responseOf(a), std::nullopt, entry);
    // Copied out, because the next call replaces the stored selection. The copies must differ
    // although both openings name the same entry, so that a panel can react to the repeated
    // request.
    const auto first = *model->navigation()->trackingSelection();
    EXPECT_FALSE(model->navigation()->showWorkspace());
    model->activity()->openActivity(a.id, responseOf(a), std::nullopt, entry);
    EXPECT_NE(*model->navigation()->trackingSelection(), first) << "a second opening is a change";
    // One signal for each of the two accepted openings; the two refused ones added none.
    EXPECT_EQ(selections.count(), 2);
    ASSERT_TRUE(model->activity()->trackedActivity());
    EXPECT_EQ(model->activity()->trackedMessage()->id, responseOf(a));
    // Another chat: nothing tracked while the selection stays stored.
    model->setSelectedChatID(b.id);
    // The tracked message depends on the selected chat as well as on the stored selection, so
    // switching chats hides it without clearing anything.
    EXPECT_FALSE(model->activity()->trackedMessage());
    EXPECT_FALSE(model->activity()->trackedActivity());
}

// Development events.

TEST_F(AgentRunModel, EventsReachTheInspectorStatusAndActivity) {
    model->selectChatID(a.id, false);
    model->workspace()->inspector()->beginDevelopmentOutput(a.id, a.id);
    // One event and what it should cause. The entries column works as a yes or no: any value but
    // zero means that one entry is added, so 1 and 2 expect the same.
    struct Row {
        DevelopmentEvent event;
        bool selected;
        std::optional<std::string> status;
        std::size_t entries;
    };
    const std::string emoji = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up with a skin tone: one character
    // The text is 149 letters, an emoji and a tail. The expected status keeps 150 characters as a
    // reader counts them: 149 + 1, and drops the tail. The emoji consists of two code points and
    // eight bytes, so a cut that counted either of those would lose its skin tone or break it
    // apart.
    const std::string longText = std::string(149, 'x') + emoji + "tail";
    const Row rows[] = {
        {DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, "ok\n"), true,
         std::nullopt, 0},
        {DevelopmentEvent(EventKind::status, "Inspecting the project"), true, "Inspecting the project", 1},
        {DevelopmentEvent(EventKind::status, longText), true, std::string(149, 'x') + emoji, 2},
        {DevelopmentEvent(EventKind::status, "Elsewhere"), false, std::nullopt, 1},
    };
    for (const auto& row : rows) {
        // Cleared before each row, so that a message left by the previous row cannot satisfy this
        // one.
        model->setStatusMessage(std::nullopt);
        const auto& chat = row.selected ? a : b;
        const auto before = response(chat).activity->entries().size();
        // An event for the unselected chat still goes into that chat's own activity, but changes
        // neither the status line nor the inspector.
        model->workspace()->handleDevelopmentEvent(row.event, chat.id, responseOf(chat));
        EXPECT_EQ(model->statusMessage(), row.status) << row.event.message;
        EXPECT_EQ(response(chat).activity->entries().size(), before + (row.entries ? 1 : 0)) << row.event.message;
    }
    EXPECT_EQ(model->workspace()->inspector()->terminalOutput(), "ok\n");
    // Four events were handled, but the inspector shows chat A, so B's is not among them.
    EXPECT_EQ(model->workspace()->inspector()->developmentEvents().size(), 3u);
}

TEST_F(AgentRunModel, AdjacentCommandOutputIsOneTerminalAppend) {
    model->workspace()->inspector()->beginDevelopmentOutput(a.id, model->selectedConversationID());
    QSignalSpy appended(model->workspace()->inspector(), &TessalWorkspaceInspectorState::terminalOutputAppended);
    const auto output = [](std::string text) {
        return TessalTrackedRunEvent(
            DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, std::move(text)));
    };
    // All four events go in as one batch, since merging applies to neighbours within it. "a" and
    // "b" become one append of "ab", the finished command adds its own line "[passed]", and "c"
    // starts a new append because that line lies between. That makes three signals.
    model->workspace()->handleTrackedRunEvents(
        {output("a"), output("b"), TessalTrackedRunEvent(DevelopmentEvent(EventKind::commandFinished, "passed")),
         output("c")},
        a.id, responseOf(a));
    ASSERT_EQ(appended.count(), 3);
    EXPECT_EQ(appended.at(0).front().toString(), "ab");
    EXPECT_EQ(model->workspace()->inspector()->terminalOutput(), "ab\n[passed]\nc");
}

// Adds a folder on disk that is open as the workspace, for the tests that list, write or revert
// files.
class ProjectEvents : public AgentRunModel {
protected:
    void SetUp() override {
        AgentRunModel::SetUp();
        root = folder / "project";
        std::filesystem::create_directories(root);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the folder is loaded.
        std::ofstream(root / "notes.md") << "hello";
        // Resolves links in the temporary path. It comes after the folder is created because
        // canonical() fails for a path that does not exist.
        root = std::filesystem::canonical(root);
        bool done = false;
        model->workspace()->loadWorkspaceFolder(root, std::nullopt, std::nullopt, std::nullopt,
                                                [&done] { done = true; });
        // Loading finishes through a callback that writes to a local variable, so SetUp has to
        // wait here before that variable goes out of scope.
        executor->runUntil([&done] { return done; });
        ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);
    }
    std::filesystem::path root;
};

TEST_F(ProjectEvents, FiftyFileChangesListTheProjectAtMostTwiceAndTheNewestWins) {
    model->selectChatID(a.id, false);
    QSignalSpy changed(model->workspace()->inspector(), &TessalWorkspaceInspectorState::changed);
    for (int index = 0; index < 50; ++index)
        model->workspace()->handleDevelopmentEvent(
            DevelopmentEvent(EventKind::fileChanged, "Edited notes.md", "write_file", "notes.md"), a.id, responseOf(a));
    // Signals sent directly by the fifty events are set aside here, so that the limit below counts
    // just what is published afterwards.
    const int recorded = changed.count();
    // Created after the last event but before the executor runs. A listing that contains it must
    // have read the folder after the events, which shows that the newest state wins.
    std::ofstream(root / "late.txt") << "late";
    executor->runUntilIdle();
    executor->runUntil([this] {
        for (const auto& file : model->workspace()->inspector()->developmentFiles)
            if (file.path == "late.txt") return true;
        return false;
    });
    // Lets any further listing come in before counting; otherwise a third one could arrive
    // unnoticed after the check.
    executor->runUntilIdle();
    EXPECT_LE(changed.count() - recorded, 2) << "listings published";
}

TEST_F(ProjectEvents, RevertRefusesWhileWorkRunsAndPublishesItsResult) {
    auto development = model->workspace()->state()->developmentWorkspace;
    // These tests read notes.md before they write it because it already exists; other.md, further
    // down, is new and is written without a read.
    development->readFile("notes.md", 40'000, true);
    development->writeFile("notes.md", "changed by the agent");
    // Work runs: nothing happens.
    const auto identity = startAgent(a);
    model->workspace()->revertChange(std::string("notes.md"));
    executor->runUntilIdle();
    // The run may set a status of its own, so the test rules out the revert's message instead of
    // expecting no message.
    EXPECT_FALSE(model->statusMessage() && model->statusMessage()->starts_with("Reverted"));
    model->sending()->stopGeneration();
    stopModelWork(*model, *executor);
    // Stopping is not immediate: the worker notices the request at its next poll. Both flags must
    // be down before the run counts as over.
    executor->runUntil(
        [this] { return !model->foregroundRun()->isGenerating() && !model->foregroundRun()->isStoppingDevelopment(); });
    (void)identity;
}

TEST_F(ProjectEvents, ARevertShowsItsPathOrTheWorkspacesRefusal) {
    auto development = model->workspace()->state()->developmentWorkspace;
    development->readFile("notes.md", 40'000, true);
    development->writeFile("notes.md", "changed by the agent");
    development->writeFile("other.md", "new");
    model->workspace()->revertChange(std::string("notes.md"));
    // The status is published after the file has been restored, so waiting for it makes the read
    // below see the final content.
    executor->runUntil([this] { return model->statusMessage() == std::optional<std::string>("Reverted notes.md."); });
    std::ifstream reverted(root / "notes.md");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reverted), {}), "hello");
    // A reverted change also leaves the inspector's list, so it is not offered a second time.
    for (const auto& change : model->workspace()->inspector()->developmentChanges) EXPECT_NE(change.path, "notes.md");

    // The user edited the file after the agent: the workspace refuses.
    std::ofstream(root / "other.md") << "edited by the user";
    model->workspace()->revertChange(std::string("other.md"));
    // A refusal arrives as a workspace error. The file no longer holds the agent's text "new", and
    // reverting it would destroy the user's edit.
    executor->runUntil([this] { return model->workspaceError().has_value(); });
    std::ifstream kept(root / "other.md");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "edited by the user");
}

TEST_F(ProjectEvents, ARevertAcrossAWorkspaceSwitchPublishesNothing) {
    auto development = model->workspace()->state()->developmentWorkspace;
    development->readFile("notes.md", 40'000, true);
    development->writeFile("notes.md", "changed by the agent");
    model->workspace()->revertChange(std::string("notes.md"));
    // The workspace is cleared before the executor has run, so the revert's result comes back to a
    // model that has moved on and must be dropped.
    model->workspace()->clearWorkspace();
    executor->runUntilIdle();
    // There is no condition to wait for when nothing should happen. Twenty turns of 5 ms give
    // background work at least 100 ms to deliver a late result, which would then fail the checks.
    for (int turn = 0; turn < 20; ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        executor->runUntilIdle();
    }
    EXPECT_NE(model->statusMessage(), std::optional<std::string>("Reverted notes.md."));
    EXPECT_FALSE(model->workspaceError());
}

// Approvals.

TEST_F(AgentRunModel, ApprovalsByIdentity) {
    // Foreground and selected: installed, shown, owned.
    const auto identity = startAgent(a);
    auto asked = ask(identity.generationID);
    ASSERT_TRUE(model->activity()->requests()->selectedCommandApproval());
    EXPECT_EQ(model->activity()->requests()->selectedCommandApproval()->id, asked->approval.id);
    EXPECT_EQ(model->activity()->requests()->selectedCommandApprovalConversationTitle(),
              std::optional<std::string>("Chat A"));
    EXPECT_EQ(model->activity()->requests()->commandApprovalOwner(),
              (TessalNotificationResponseID{a.id, responseOf(a)}));
    // The same rule is read in two places, the requests object and the connections object, and
    // both must say no while the agent's approval waits.
    EXPECT_FALSE(model->activity()->requests()->canManageMCPConnections());
    EXPECT_FALSE(model->integrations()->mcpConnections()->canManage());

    // Moved to the background: it waits unseen and its owner stays.
    model->selectChatID(b.id, false);
    // Steering is still there after the switch, which shows that the run moved to the background
    // and did not end.
    ASSERT_TRUE(model->foregroundRun()->steering(identity));
    EXPECT_FALSE(model->activity()->requests()->selectedCommandApproval());
    EXPECT_EQ(model->activity()->requests()->commandApprovalOwner(),
              (TessalNotificationResponseID{a.id, responseOf(a)}));
    // The right id is not enough: an approval can be allowed only while it is on screen.
    model->activity()->requests()->respondToCommandApproval(true, std::optional(asked->approval.id));
    EXPECT_FALSE(answer(*asked)) << "not presented: still waiting";
    model->activity()->requests()->respondToCommandApproval(true, std::nullopt);
    EXPECT_FALSE(answer(*asked)) << "an allow without an identifier needs presentability";
    // Back: shown again, and allowed.
    model->selectChatID(a.id, false);
    ASSERT_TRUE(model->activity()->requests()->selectedCommandApproval());
    // A reply that carries an id must match the waiting approval, and this holds for a decline
    // too. A late click on an old dialog therefore cannot answer a newer request.
    model->activity()->requests()->respondToCommandApproval(false, std::optional(Uuid::random()));
    EXPECT_FALSE(answer(*asked)) << "a stale identifier";
    model->activity()->requests()->respondToCommandApproval(true, std::optional(asked->approval.id));
    EXPECT_EQ(answer(*asked), std::optional(true));

    // An unknown generation is declined at once and leaves a waiting approval alone.
    auto waiting = ask(identity.generationID);
    auto unknown = ask(Uuid::random());
    EXPECT_EQ(answer(*unknown), std::optional(false));
    EXPECT_FALSE(answer(*waiting));
    // A decline without an identifier clears whatever waits.
    model->setSelectedChatID(b.id);
    // Chat B is selected, so the approval is not on screen. A decline without an id works all the
    // same, while the allow without one was ignored above: refusing needs no sight of the command,
    // and allowing does.
    model->activity()->requests()->respondToCommandApproval(false, std::nullopt);
    EXPECT_EQ(answer(*waiting), std::optional(false));
}

TEST_F(AgentRunModel, AForegroundResponseOfAnUnselectedChatMayNotAsk) {
    const auto identity = startAgent(a);
    auto waiting = ask(identity.generationID);
    // The selection moves without the run leaving the foreground.
    model->setSelectedChatID(b.id);
    // A response in the foreground owns its requests while its chat is selected. In the test above
    // the run had moved to the background, so it kept its ownership under the same selection.
    EXPECT_FALSE(model->activity()->requests()->ownsInteractiveWorkResponse(identity));
    EXPECT_FALSE(model->activity()->requests()->commandApprovalOwner());
    // Pressing allow for an approval whose response lost ownership declines it.
    model->activity()->requests()->respondToCommandApproval(true, std::optional(waiting->approval.id));
    // The user pressed allow, yet the run receives false, because ownership is checked again when
    // the answer is given.
    EXPECT_EQ(answer(*waiting), std::optional(false));
    // A response without ownership is turned down when it asks, instead of being left to wait for
    // an answer nobody can give.
    auto refused = ask(identity.generationID);
    EXPECT_EQ(answer(*refused), std::optional(false));
}

TEST_F(AgentRunModel, TheRunsTokenFinishingAndQuittingDeclineApprovals) {
    const auto identity = startAgent(a);
    auto cancelled = ask(identity.generationID);
    cancelled->run.request_stop();
    // The decline that follows from the token is carried by the executor, so it has to run before
    // the answer is read.
    executor->runUntilIdle();
    EXPECT_EQ(answer(*cancelled), std::optional(false));
    EXPECT_FALSE(model->interactions()->pendingCommandApproval());

    auto other = ask(identity.generationID);
    model->activity()->requests()->dismissCommandApproval(Uuid::random());
    EXPECT_FALSE(answer(*other)) << "another generation";
    model->sending()->stopGeneration();
    // Stopping the generation declines the approval within the call itself; the executor has not
    // run in between.
    EXPECT_EQ(answer(*other), std::optional(false));
}

// A run's events change no value of the gates the window binds to; an approval changes
// the two that show it, once each.
TEST_F(AgentRunModel, ARunsEventsLeaveTheWindowsGatesAlone) {
    const auto identity = startAgent(a);
    model->workspace()->inspector()->beginDevelopmentOutput(a.id, a.id);
    auto* requests = model->activity()->requests();
    auto* run = model->sending()->run();
    EXPECT_TRUE(run->generating());
    // The value joins its parts with a bar, so a lone bar means that nothing is waiting.
    EXPECT_EQ(requests->announcedWaitingRequests(), "|");
    (void)model->conversations()->announcedCanSend();
    // Spies are kept by property name. The lookups below must use names that Qt knows, because []
    // on a map adds an empty pointer for a name it does not hold.
    std::map<std::string, std::unique_ptr<QSignalSpy>> changes;
    for (QObject* owner :
         {static_cast<QObject*>(requests), static_cast<QObject*>(run), static_cast<QObject*>(model->conversations())}) {
        const QMetaObject& meta = *owner->metaObject();
        // Starts at propertyOffset() to leave out properties inherited from base classes, such as
        // QObject's objectName. A property added to one of the three classes is watched without a
        // change here.
        for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index)
            changes[meta.property(index).name()] =
                std::make_unique<QSignalSpy>(owner, meta.property(index).notifySignal());
    }
    // Only the kind, the text and the output vary; the tool and the command stay the same for all
    // events.
    const auto event = [](EventKind kind, std::string message, std::optional<std::string> output = std::nullopt) {
        return TessalTrackedRunEvent(
            DevelopmentEvent(kind, std::move(message), "run_command", std::nullopt, "seq 1 3", std::move(output)));
    };
    for (int round = 0; round < 3; ++round)
        model->workspace()->handleTrackedRunEvents(
            {event(EventKind::toolStarted, "Reading notes"), event(EventKind::toolFinished, "Read notes"),
             event(EventKind::commandStarted, "Running seq"), event(EventKind::commandOutput, "", "1\n2\n3\n"),
             event(EventKind::commandFinished, "Ran seq"), event(EventKind::assistant, "Counted.")},
            a.id, identity.messageID);
    // Bindings in the window are evaluated again whenever a notify signal is sent, so even a
    // signal with an unchanged value would fail here.
    for (const auto& [name, spy] : changes) EXPECT_EQ(spy->count(), 0) << name;

    ask(identity.generationID);
    EXPECT_EQ(changes["commandApprovalAlert"]->count(), 1);
    EXPECT_EQ(changes["waitingRequests"]->count(), 1);
    // Asking for an approval does not touch the generating flag: the run was already working and
    // still is.
    EXPECT_EQ(changes["generating"]->count(), 0);
    EXPECT_FALSE(requests->announcedCommandApprovalAlert().isEmpty());
    // The approval's id stands to the left of the bar, so an alert with id X gives a value that
    // begins with "X|".
    EXPECT_TRUE(requests->announcedWaitingRequests().startsWith(
        requests->announcedCommandApprovalAlert()["id"].toString() + "|"));
}

TEST_F(AgentRunModel, TheApprovalAndQuestionViewsFollowEachOfTheirInputs) {
    const auto identity = startAgent(a);
    auto* requests = model->activity()->requests();
    (void)requests->announcedCommandApproval();
    (void)requests->announcedCommandApprovalAlert();
    (void)requests->announcedUserInputRequest();
    // The steps run in this order on one model and build on each other: the approval from the
    // first is still there when the folder, the selection and the run change. Shutting down comes
    // last because no request is accepted after it.
    const std::pair<const char*, std::function<void()>> inputs[] = {
        {"interactions", [&] { ask(identity.generationID); }},
        // The approval's project falls back on the open folder.
        {"open folder", [&] { model->workspace()->state()->setWorkspaceURL(folder.path()); }},
        {"selected chat", [&] { model->setSelectedChatID(b.id); }},
        {"foreground run", [&] { model->foregroundRun()->moveResponseToBackground(); }},
        {"scheduled run", [&] { model->schedules()->runs()->runningState()->setRunning(true); }},
        {"shutting down", [&] { model->shutdownAsync([] {}); }},
    };
    for (const auto& [name, input] : inputs) {
        input();
        // The announced value must equal the one worked out afresh after each input. If an input
        // did not lead to an update, the comparison fails under its name.
        EXPECT_EQ(requests->announcedCommandApproval(), requests->commandApprovalView()) << name;
        EXPECT_EQ(requests->announcedCommandApprovalAlert(), requests->commandApprovalAlert()) << name;
        EXPECT_EQ(requests->announcedUserInputRequest(), requests->userInputRequestView()) << name;
    }
    // Shutting down: nobody owns anything, and nothing new is installed.
    EXPECT_FALSE(model->activity()->requests()->ownsInteractiveWorkResponse(identity));
    // Even a generation that the model knows is declined at once during shutdown, so a closing app
    // does not leave a run waiting.
    auto late = ask(identity.generationID);
    EXPECT_EQ(answer(*late), std::optional(false));
    while (sleeper->fireNext()) executor->runUntilIdle();
}

// Questions.

struct AskedQuestions {
    std::shared_ptr<OneShotGate<TessalUserInputResponse>> gate =
        std::make_shared<OneShotGate<TessalUserInputResponse>>();
    // True only when the gate was resolved with a cancellation, which wait() throws. It is false
    // both for an answer and while nothing has arrived, so tests that mean "still waiting" look at
    // the gate directly.
    bool refused() const {
        if (!gate->isResolved()) return false;
        try {
            gate->wait({});
        } catch (const CancellationError&) {
            return true;
        }
        return false;
    }
};

TEST_F(AgentRunModel, AnsweredQuestionsAreRecordedBeforeTheResponse) {
    const auto identity = startAgent(a);
    struct Row {
        const char* name;
        std::vector<TessalUserInputQuestion> questions;
        std::vector<std::string> answers;
        std::string questionsText;
        std::string answersText;
    };
    // The expected texts fix the format: an option without a description gets no colon, questions
    // are separated by a blank line, and each answer follows its question on a new line. The last
    // row shows that spaces around an answer are kept in the record.
    const Row rows[] = {
        {"no options",
         {TessalUserInputQuestion("q1", "Which name?")},
         {"hello.txt"},
         "Which name?",
         "Which name?\nhello.txt"},
        {"options with and without a description",
         {TessalUserInputQuestion("q1", "Which file?", {{"notes.md", "The notes"}, {"todo.md", ""}})},
         {"todo.md"},
         "Which file?\n- notes.md: The notes\n- todo.md",
         "Which file?\ntodo.md"},
        {"two questions and spaced answers",
         {TessalUserInputQuestion("q1", "First?", {{"Yes", ""}}), TessalUserInputQuestion("q2", "Second?")},
         {" Yes ", "  two  "},
         "First?\n- Yes\n\nSecond?",
         "First?\n Yes \n\nSecond?\n  two  "},
    };
    for (const auto& row : rows) {
        AskedQuestions asked;
        const TessalUserInputRequest request(Uuid::random(), row.questions);
        OneShotReply<TessalUserInputResponse> reply(asked.gate);
        // The run's side is given by the reply alone: withdrawn() tells the model when the asker
        // has gone, and the reply itself carries the answer back.
        model->activity()->requests()->requestDevelopmentUserInput(request, identity.generationID, reply.withdrawn(),
                                                                   reply);
        executor->runUntilIdle();
        ASSERT_TRUE(model->activity()->requests()->selectedUserInputRequest()) << row.name;
        EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Waiting for your answer"));
        std::vector<TessalUserInputAnswer> answers;
        // Questions and answers are paired by position, so a row needs an answer for each of its
        // questions.
        for (std::size_t index = 0; index < row.questions.size(); ++index)
            answers.emplace_back(row.questions[index].id, row.answers[index]);
        // The rows share one response, so the messages of earlier rows are still in the chat and
        // the count is taken anew each time.
        const auto countBefore = stored(a.id).messages.size();
        model->activity()->requests()->respondToUserInput(TessalUserInputResponse(request.id, answers));
        ASSERT_TRUE(asked.gate->isResolved()) << row.name;
        EXPECT_EQ(asked.gate->wait({}).answers.front().value, row.answers.front());
        EXPECT_FALSE(model->statusMessage());
        // Fetched after the answer was given, since adding messages may move the list's contents
        // in memory.
        const auto& messages = stored(a.id).messages;
        ASSERT_EQ(messages.size(), countBefore + 2) << row.name;
        // The two new messages are placed before the response, which stays last. With two messages
        // before, there are four afterwards: the questions at index 4 - 3 = 1, the answers at 2
        // and the response at 3.
        const auto& questions = messages[messages.size() - 3];
        const auto& given = messages[messages.size() - 2];
        EXPECT_EQ(messages.back().id, responseOf(a));
        EXPECT_EQ(questions.role, "assistant");
        EXPECT_EQ(given.role, "user");
        EXPECT_EQ(questions.content, row.questionsText) << row.name;
        EXPECT_EQ(given.content, row.answersText) << row.name;
        // Both records point to the response they belong to, even though they stand before it in
        // the chat.
        EXPECT_EQ(questions.parentResponseID, responseOf(a));
        EXPECT_EQ(given.parentResponseID, responseOf(a));
    }
}

TEST_F(AgentRunModel, RefusedAnswersLeaveTheQuestionsWaiting) {
    const auto identity = startAgent(a);
    AskedQuestions asked;
    const TessalUserInputRequest request(
        Uuid::random(), {TessalUserInputQuestion("q1", "First?"), TessalUserInputQuestion("q2", "Second?")});
    OneShotReply<TessalUserInputResponse> reply(asked.gate);
    model->activity()->requests()->requestDevelopmentUserInput(request, identity.generationID, reply.withdrawn(),
                                                               reply);
    executor->runUntilIdle();
    // Each entry breaks one rule and keeps the others. The blank one consists of spaces alone;
    // spaces around real text were accepted in the test above.
    const std::pair<const char*, TessalUserInputResponse> refusals[] = {
        {"wrong id", TessalUserInputResponse(Uuid::random(), {{"q1", "a"}, {"q2", "b"}})},
        {"2,001 bytes", TessalUserInputResponse(request.id, {{"q1", std::string(2'001, 'a')}, {"q2", "b"}})},
        {"blank", TessalUserInputResponse(request.id, {{"q1", "  "}, {"q2", "b"}})},
        {"one missing", TessalUserInputResponse(request.id, {{"q1", "a"}})},
    };
    for (const auto& [name, response] : refusals) {
        model->activity()->requests()->respondToUserInput(response);
        // The same request serves all four attempts, so a refusal must neither resolve the gate
        // nor take the questions off the screen.
        EXPECT_FALSE(asked.gate->isResolved()) << name;
        EXPECT_TRUE(model->activity()->requests()->selectedUserInputRequest()) << name;
    }
    EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Waiting for your answer"));
    // Hidden in another chat; the background run keeps it waiting.
    model->selectChatID(b.id, false);
    EXPECT_FALSE(model->activity()->requests()->selectedUserInputRequest());
    model->selectChatID(a.id, false);
    EXPECT_TRUE(model->activity()->requests()->selectedUserInputRequest());
    // Withdrawal by generation: another one leaves it, its own withdraws it.
    model->activity()->requests()->cancelPendingUserInput(std::optional(Uuid::random()));
    EXPECT_FALSE(asked.gate->isResolved());
    // The gate is resolved with a cancellation rather than an empty answer, so the run can tell a
    // withdrawal from a reply.
    model->activity()->requests()->cancelPendingUserInput(std::optional(identity.generationID));
    EXPECT_TRUE(asked.refused());
}

TEST_F(AgentRunModel, QuestionsOfUnknownGenerationsOrStoppedRunsFail) {
    const auto identity = startAgent(a);
    AskedQuestions unknown;
    OneShotReply<TessalUserInputResponse> first(unknown.gate);
    model->activity()->requests()->requestDevelopmentUserInput(
        TessalUserInputRequest(Uuid::random(), {TessalUserInputQuestion("q", "?")}), Uuid::random(), first.withdrawn(),
        first);
    executor->runUntilIdle();
    // No run belongs to this generation, so the request fails instead of being shown.
    EXPECT_TRUE(unknown.refused());

    AskedQuestions waiting;
    OneShotReply<TessalUserInputResponse> second(waiting.gate);
    model->activity()->requests()->requestDevelopmentUserInput(
        TessalUserInputRequest(Uuid::random(), {TessalUserInputQuestion("q", "?")}), identity.generationID,
        second.withdrawn(), second);
    executor->runUntilIdle();
    ASSERT_TRUE(model->activity()->requests()->selectedUserInputRequest());
    model->sending()->stopGeneration();
    // As with approvals, stopping settles the question within the call, and the next line checks
    // that nothing pending stays behind.
    EXPECT_TRUE(waiting.refused());
    EXPECT_FALSE(model->interactions()->pendingUserInput());
}

}  // namespace
}  // namespace tessal::test
