/*
 * Drives the path of a message from the composer's draft to a started, finished or failed
 * response, and the gates that can refuse it on the way. A send is made in two steps,
 * prepareConversationSubmission and then beginConversationResponse, and the tests end the response
 * by hand through stopGeneration, finishConversationResponse or failConversationRun. Time and
 * posted work are under the tests' control: the sleeper ends the coalescing interval when it is
 * fired, and the executor is run until a condition holds or nothing is left. History is checked in
 * the conversations file itself. The last tests change one part of the application model and check
 * that another part, which depends on it, follows.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Integrations/TessalSkillContextError.h"
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalCompactionError.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "support/CountingExecutor.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The send path's checks and the response's ends, without a model: responses are
// started and ended by hand.
class SendGates : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // The storage root is redirected before the model is built, so that anything resolved
        // through StoragePaths during construction already points into the temporary folder.
        StoragePaths::overrideStorageRoot(folder / "storage");
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
    }
    void TearDown() override {
        // Model work is stopped and the executor emptied while the model still exists, since
        // queued tasks may refer to it. The storage override is removed last, after the model is
        // gone.
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }

    // A response started in a new chat of `mode`, as the send path starts one.
    TessalStartedConversationResponse start(const std::string& prompt, ComposerMode mode = ComposerMode::chat) {
        // Mode and draft are set first because the submission is prepared from the composer. When
        // a chat is already selected the message goes into that chat, which is how the compaction
        // test sends its command after an answer.
        model->composer()->setMode(mode);
        model->composer()->setDraft(prompt);
        auto submission = model->sending()->prepareConversationSubmission();
        EXPECT_TRUE(submission);
        auto started = model->sending()->beginConversationResponse(*submission);
        EXPECT_TRUE(started);
        return *started;
    }

    // An open project with its development workspace, as a finished load leaves it.
    void openProject() {
        const auto root = folder / "project";
        std::filesystem::create_directories(root);
        // canonical needs an existing path, so the folder is created first. It also resolves
        // symbolic links, which a temporary folder may contain, and the URL and the development
        // workspace then hold the same path.
        const auto canonical = std::filesystem::canonical(root);
        model->workspace()->state()->setWorkspaceURL(canonical);
        // This sets the state without announcing it. Tests in which other parts must react emit
        // developmentWorkspaceChanged themselves afterwards.
        model->workspace()->state()->developmentWorkspace = std::make_shared<DevelopmentWorkspace>(canonical);
    }

    // Needs a selected chat with at least one message. After start() the last message is the
    // assistant's reply, with the user's message just before it.
    const ChatMessage& reply() const { return model->selectedConversation()->messages.back(); }

    // Members are destroyed in reverse order, so the folder outlives everything that may still use
    // files in it. The executor and the sleeper are shared, which lets a test build a second model
    // over the same storage and keep control of its work.
    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> model;
};

// A first start (no chat, no project) opens in Chat, where a first message can be sent;
// a project opened on that unsent chat brings Work, and after that the user's choice holds.
TEST_F(SendGates, AFirstStartOpensInChatUntilAProjectOpens) {
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
    model->composer()->setDraft("Hello");
    EXPECT_TRUE(model->conversations()->canSend());
    openProject();
    // The first announcement moves the unsent chat to Work. The second comes after the user went
    // back to Chat and must leave that choice alone, so the switch cannot simply follow every
    // announcement.
    emit model->workspace()->state()->developmentWorkspaceChanged();
    EXPECT_EQ(model->composer()->mode(), ComposerMode::agent);
    model->composer()->setMode(ComposerMode::chat);
    emit model->workspace()->state()->developmentWorkspaceChanged();
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
}

TEST_F(SendGates, EachCheckOfTheMessageGateCanRefuse) {
    struct Row {
        const char* name;
        std::function<void(TracedAppModel&)> arrange;
        ComposerMode mode;
    };
    // Each row shuts one gate on an otherwise ready model. The agent row arranges nothing: its
    // mode alone is refused, because no project is open. A default-made run handle is enough to
    // stand for a running download.
    const Row rows[] = {
        {"connection operation", [](TracedAppModel& m) { m.selection()->setConnectionOperationInProgress(true); },
         ComposerMode::chat},
        {"no provider", [](TracedAppModel& m) { m.selection()->builtin = false; }, ComposerMode::chat},
        {"model download", [](TracedAppModel& m) { m.downloads()->transfer = TessalRunHandle(); }, ComposerMode::chat},
        {"agent without project", [](TracedAppModel&) {}, ComposerMode::agent},
        {"not connected", [](TracedAppModel& m) { m.selection()->setIsConnected(false); }, ComposerMode::chat},
        {"model unavailable", [](TracedAppModel& m) { m.selection()->removeModels(); }, ComposerMode::chat},
        {"pending attachment",
         [](TracedAppModel& m) { m.attachments()->state()->pendingAttachments.insert(Uuid::random()); },
         ComposerMode::chat},
        {"workspace loading", [](TracedAppModel& m) { m.workspace()->state()->setLoadingWorkspace(true); },
         ComposerMode::chat},
        {"plan with a foreign source folder",
         [](TracedAppModel& m) {
             // The open folder and the selected, registered project are different paths. The plan
             // is refused for that mismatch, not for want of a project.
             m.workspace()->state()->setWorkspaceURL(std::filesystem::path("/nowhere/else"));
             m.workspace()->state()->setSelectedProjectPath("/a/project");
             m.sidebar()->changeSidebar(
                 [](SidebarOrganization& organization) { organization.registerProject("/a/project"); });
         },
         ComposerMode::plan},
    };
    // The starting point: an untouched model accepts a chat message. Without this a refusal below
    // could come from the setup and not from the row.
    EXPECT_TRUE(model->conversations()->canAcceptChatMessage(ComposerMode::chat));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new model for each row, so that one closed gate does not stay closed for the next and
        // hide what that row is meant to show.
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        row.arrange(*model);
        EXPECT_FALSE(model->conversations()->canAcceptChatMessage(row.mode));
        // Each says why; a send refused so gives up another status for it on the line.
        model->composer()->setMode(row.mode);
        model->composer()->setDraft("Hello");
        // An old status is put on the line so that its removal can be seen. The refused send must
        // clear it, and the reason is then found in announcedWhyNoSend.
        model->setStatusMessage("Reply ready · On this computer");
        model->sending()->send();
        EXPECT_FALSE(model->statusMessage());
        EXPECT_FALSE(model->conversations()->announcedWhyNoSend().isEmpty());
    }
    // A send with nothing to send keeps the status.
    model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
    // Here the draft is empty, so no gate is at fault and there is no reason to give. The earlier
    // status therefore has to survive the send.
    model->setStatusMessage("Reply ready · On this computer");
    model->sending()->send();
    EXPECT_EQ(model->statusMessage(), "Reply ready · On this computer");
}

TEST_F(SendGates, AGeneratingResponseAndALockedModeRefuseToo) {
    start("Hello");
    // Accepting a message and changing the mode are separate gates. While the response runs a
    // follow-up is accepted, yet the mode cannot be changed.
    EXPECT_TRUE(model->conversations()->canAcceptChatMessage(ComposerMode::chat))
        << "a response runs: a follow-up queues";
    EXPECT_FALSE(model->conversations()->canSelectComposerMode("Plan"));
    model->sending()->stopGeneration();
    EXPECT_FALSE(model->conversations()->canAcceptChatMessage(ComposerMode::agent)) << "a chat stays a chat";
    EXPECT_FALSE(model->conversations()->canSelectComposerMode("Agent"));
    EXPECT_TRUE(model->conversations()->canSelectComposerMode("Chat"));
    // Editing a queued message closes even the chat's own mode, which was open one line earlier.
    model->composer()->beginQueuedMessageEdit({Uuid::random(), "x"});
    EXPECT_FALSE(model->conversations()->canSelectComposerMode("Chat")) << "while a queued message is edited";
}

TEST_F(SendGates, PromptLimitsInChatAndInAgentWithAProject) {
    struct Row {
        ComposerMode mode;
        std::string prompt;
        std::optional<std::string> error;
        std::optional<std::string> attachment;
    };
    const std::string tooLong =
        "This message is too long for the local context window. Keep it under 12 KB, or "
        "include a selected project file instead.";
    openProject();
    // In chat the limit falls between 12,000 and 12,001 characters. In agent mode with a project
    // the same two lengths both pass, as the text goes out as a file, and so does 3,001. At
    // 128,001 the file is refused too, with its own message.
    const Row rows[] = {
        {ComposerMode::chat, std::string(12'000, 'a'), std::nullopt, std::nullopt},
        {ComposerMode::chat, std::string(12'001, 'a'), tooLong, std::nullopt},
        {ComposerMode::agent, std::string(12'000, 'a'), std::nullopt, "task-description.txt"},
        {ComposerMode::agent, std::string(12'001, 'a'), std::nullopt, "task-description.txt"},
        {ComposerMode::agent, std::string(3'001, 'a'), std::nullopt, "task-description.txt"},
        {ComposerMode::agent, std::string(128'001, 'a'), "The task description is too large. Use up to 128 KB of text.",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prompt.size());
        // Deselecting the chat makes each row start a new one. The previous row's mode and
        // messages would otherwise affect it, and the check that new chats go first would not
        // hold.
        model->setSelectedChatID(std::nullopt);
        model->setErrorMessage(std::nullopt);
        model->composer()->setMode(row.mode);
        model->composer()->setDraft(row.prompt);
        auto submission = model->sending()->prepareConversationSubmission();
        if (row.error) {
            EXPECT_FALSE(submission);
            EXPECT_EQ(model->workspaceErrorMessage().toStdString(), *row.error);
            // A refused prompt stays in the composer, so the user can shorten it without typing it
            // again.
            EXPECT_EQ(model->composer()->draft(), row.prompt);
            continue;
        }
        ASSERT_TRUE(submission);
        auto started = model->sending()->beginConversationResponse(*submission);
        ASSERT_TRUE(started);
        EXPECT_EQ(model->chatList()->chats().front().id, started->identity.conversationID) << "new chats go first";
        EXPECT_EQ(model->selectedConversation()->messages.front().developmentTaskFilename, row.attachment);
        // The response is ended before the next row, which has to begin with nothing running.
        model->sending()->stopGeneration();
    }
}

TEST_F(SendGates, AFailedSaveUndoesACompactionStartOnly) {
    start("Question");
    // A completed answer is needed first, because compaction refuses a chat without history.
    model->sending()->updateMessage(model->selectedConversation()->id, reply().id, "Answer");
    model->sending()->finishConversationResponse(*model->foregroundRun()->activeResponse(),
                                                 ResponseActivity::State::completed, std::nullopt);
    // A copy, not a reference, as the selected chat changes underneath. Comparing whole
    // conversations afterwards catches any message or activity that the failed start left behind.
    const auto before = *model->selectedConversation();
    // The history takes no writes, as while it needs recovery: every save is refused.
    model->historySaves().setWritable(false);
    model->composer()->setDraft("/compact");
    auto submission = model->sending()->prepareConversationSubmission();
    ASSERT_TRUE(submission && submission->compaction);
    EXPECT_FALSE(model->sending()->beginConversationResponse(*submission));
    EXPECT_EQ(*model->selectedConversation(), before);
    EXPECT_EQ(model->composer()->draft(), "/compact");
    EXPECT_FALSE(model->isGenerating());
    // The same refused save does not stop an ordinary message. The difference between the two
    // starts is the point of this test: a compaction is undone, a message goes on in memory.
    model->composer()->setDraft("Go on");
    submission = model->sending()->prepareConversationSubmission();
    ASSERT_TRUE(submission);
    EXPECT_TRUE(model->sending()->beginConversationResponse(*submission)) << "an ordinary message still runs";
}

TEST_F(SendGates, HistorySavingWhenNotWritableAndOnAWriteError) {
    start("Hello");
    model->sending()->stopGeneration();
    // The stop's own save is written on a worker; the file goes only once it is in.
    waitForHistoryWrites(*model, *executor);
    model->setErrorMessage(std::nullopt);
    std::filesystem::remove(folder / "storage" / "conversations.json");
    // A directory at the path of the file makes the write fail on any platform and for any user,
    // without changing permissions.
    std::filesystem::create_directories(folder / "storage" / "conversations.json");
    // True here means that the write was started. Its failure comes later, so the error can be
    // checked once the worker's result has been waited for.
    EXPECT_TRUE(model->saveHistory()) << "started on a worker";
    waitForHistoryWrites(*model, *executor);
    // The first 31 characters are exactly the fixed part of the message; what follows is left out
    // of the comparison because it depends on the system.
    EXPECT_EQ(model->workspaceErrorMessage().left(31), "Conversation could not be saved");
    const Uuid chat = model->selectedConversation()->id;
    model->historySaves().setWritable(false);
    // Refused at once, unlike the write error above, since nothing is started when the history is
    // not writable. That lets setChatUnread see the failure and take its mark back.
    EXPECT_FALSE(model->saveHistory());
    EXPECT_FALSE(model->conversations()->setChatUnread(chat, true));
    EXPECT_FALSE(model->selectedConversation()->isUnread.has_value()) << "rolled back";
}

TEST_F(SendGates, ACoalescedSaveWritesOnceAndReportsItsFailure) {
    const auto started = start("Hello");
    // Two changes within one interval. Both ask for a save, but a single sleep is pending, so
    // firing it once covers them both.
    model->sending()->recordActivity("One", std::nullopt, started.identity.conversationID, started.identity.messageID);
    model->sending()->recordActivity("Two", std::nullopt, started.identity.conversationID, started.identity.messageID);
    ASSERT_EQ(sleeper->pending.size(), 1u) << "one write for every request within the interval";
    // The obstacle is placed before the interval ends, so the coalesced write meets it. The error
    // can then come from this write, as earlier errors are cleared on the next line.
    std::filesystem::create_directories(folder / "storage" / "conversations.json");
    model->setErrorMessage(std::nullopt);
    ASSERT_TRUE(sleeper->fireNext());
    executor->runUntil([this] { return model->workspaceError().has_value(); });
    EXPECT_EQ(model->workspaceErrorMessage().left(32), "Conversation could not be saved:");
    model->sending()->stopGeneration();
}

// The user's own words are written as soon as they are sent, on a worker as a reply's
// end is, not after the coalescing interval: a process killed while the reply runs keeps
// the question.
TEST_F(SendGates, ASentMessageIsWrittenAtOnceWhileItsReplyRuns) {
    const auto file = folder / "storage" / "conversations.json";
    start("Keep this question on disk");
    ASSERT_TRUE(sleeper->pending.empty()) << "the question waits for no interval";
    // The file may exist before the text is in it, so both are waited for. The existence test
    // comes first because reading a missing file would fail.
    executor->runUntil([&file] {
        return std::filesystem::exists(file) && readFile(file).find("Keep this question on disk") != std::string::npos;
    });
    EXPECT_TRUE(model->isGenerating()) << "written before the reply ends";
    const auto saved = TessalConversationHistoryStore{file}.load();
    ASSERT_EQ(saved.size(), 1u);
    // The question and the reply that is still running are both saved, so a later start finds the
    // chat in the state it was left in.
    ASSERT_EQ(saved.front().messages.size(), 2u);
    EXPECT_EQ(saved.front().messages.front().content, "Keep this question on disk");
    model->sending()->stopGeneration();
}

// A restarted model takes its coalesced snapshots from a second read of the file; a
// chat changed before that read arrives is written as it is now, not as it was loaded.
TEST_F(SendGates, ACoalescedSaveAfterTheStartKeepsChangesMadeBeforeTheSecondRead) {
    const auto file = folder / "storage" / "conversations.json";
    // Each call makes its own id. The first chat's is used later to rename it and mark it unread;
    // the second chat is never touched and must still be written.
    auto chat = [](std::string title) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = std::move(title);
        conversation.mode = "Chat";
        conversation.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Hello"));
        return conversation;
    };
    const auto first = chat("First");
    TessalConversationHistoryStore{file}.save({first, chat("Second")});
    // The fixture's first model goes and its queued work is run out on the old executor.
    // Afterwards both are replaced, so that the counts below belong to the new model alone.
    model.reset();
    executor->runUntilIdle();
    const auto counting = std::make_shared<CountingExecutor>();
    executor = counting;
    model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
    // The change is made straight after construction, before the executor has been run, so the
    // second read cannot have been taken in yet. If that read replaced the chat, the old title
    // would be written.
    ASSERT_TRUE(model->sidebar()->renameConversation(first.id, "Renamed"));
    model->requestHistorySave();
    ASSERT_TRUE(sleeper->fireNext());
    // The first coalesced write and the second read both post when they end.
    executor->runUntil(
        [&] { return counting->workerPosts() >= 2 && readFile(file).find("Renamed") != std::string::npos; });
    executor->runUntilIdle();
    // Removed before the write starts: a worker quicker than this thread would otherwise
    // write the file before it is removed, and nothing would write it again.
    std::filesystem::remove(file);
    model->requestHistorySave();
    ASSERT_TRUE(sleeper->fireNext());
    // As the file was removed, its return proves that this request wrote it. Both chats must be in
    // it: a write of just the renamed one would lose the other.
    executor->runUntil([&file] { return std::filesystem::exists(file); });
    const auto coalesced = TessalConversationHistoryStore{file}.load();
    ASSERT_EQ(coalesced.size(), 2u);
    // Either order is accepted, since the test is about the title and not about how the list is
    // sorted.
    EXPECT_TRUE(coalesced.front().title == "Renamed" || coalesced.back().title == "Renamed");
    const std::string written = readFile(file);
    // The immediate save takes its own route to the file, so equal bytes show that the coalesced
    // snapshots lost and altered nothing.
    ASSERT_TRUE(model->saveHistory());
    waitForHistoryWrites(*model, *executor);
    EXPECT_EQ(readFile(file), written) << "the same bytes as a save at once";

    // A changed chat shares its unchanged messages with the last snapshot.
    ASSERT_TRUE(model->conversations()->setChatUnread(first.id, true));
    std::filesystem::remove(file);
    model->requestHistorySave();
    ASSERT_TRUE(sleeper->fireNext());
    executor->runUntil([&file] { return std::filesystem::exists(file); });
    const std::string shared = readFile(file);
    ASSERT_TRUE(model->saveHistory());
    waitForHistoryWrites(*model, *executor);
    EXPECT_EQ(readFile(file), shared);
    // Equality alone would also hold if neither save had picked up the unread mark. The difference
    // from the earlier bytes shows that the change did reach the file.
    EXPECT_NE(shared, written);
}

TEST_F(SendGates, FailuresAreReportedByRouteAndPlace) {
    struct Row {
        TessalConversationFailureRoute route;
        bool background;
        bool cancelled;
        std::string text;
        ResponseActivity::State state;
        bool banner;
    };
    const std::string failure = "The engine went away.";
    // Cancelling keeps the partial text and counts as stopped. A failed chat run keeps it too, but
    // a failed web search or compaction replaces it with its own sentence. The banner is for
    // failures in the foreground: the same chat failure in the background is recorded in the
    // message and raises none.
    const Row rows[] = {
        {TessalConversationFailureRoute::chat, false, false, "Partial", ResponseActivity::State::failed, true},
        {TessalConversationFailureRoute::chat, false, true, "Partial", ResponseActivity::State::stopped, false},
        {TessalConversationFailureRoute::chat, true, false, "Partial", ResponseActivity::State::failed, false},
        {TessalConversationFailureRoute::webSearch, false, false, "The web lookup could not be completed. " + failure,
         ResponseActivity::State::failed, true},
        {TessalConversationFailureRoute::webSearch, false, true, "Partial", ResponseActivity::State::stopped, false},
        {TessalConversationFailureRoute::webSearch, true, false, "The web lookup could not be completed. " + failure,
         ResponseActivity::State::failed, false},
        {TessalConversationFailureRoute::compaction, false, false,
         "Context could not be compacted. The previous summary and full chat history are preserved.",
         ResponseActivity::State::failed, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(&row - rows));
        model->conversations()->newConversation();
        model->setStatusMessage(std::nullopt);
        const auto started = start("Question");
        const auto identity = started.identity;
        model->sending()->appendToken("Partial", identity.conversationID, identity.messageID);
        if (row.background) {
            // A run has to be registered with a route that may go to the background before it can
            // be moved there. The empty function stands in for the run's work of cancelling, which
            // this test does not need.
            model->foregroundRun()->start(identity, TessalForegroundRunRoute::backgroundCapable(), [] {});
            ASSERT_TRUE(model->foregroundRun()->moveResponseToBackground());
        }
        std::stop_source stop;
        // The exception is the same in every row. Whether the run counts as cancelled or failed is
        // read from the stop token, not from the error.
        if (row.cancelled) stop.request_stop();
        model->sending()->failConversationRun(std::make_exception_ptr(Error(failure)), row.route, identity,
                                              stop.get_token());
        // Looked up by the conversation's id in the whole list, so the check does not depend on
        // which chat is selected. The pointer leads into that list and must not be kept beyond
        // changes to it.
        const auto* message = [&]() -> const ChatMessage* {
            for (const auto& chat : model->chatList()->chats())
                if (chat.id == identity.conversationID) return &chat.messages.back();
            return nullptr;
        }();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->content, row.text);
        EXPECT_EQ(message->activity->state(), row.state);
        // The activity's last entry keeps the original error in every row, even where the message
        // shows another sentence or the run was cancelled.
        EXPECT_EQ(message->activity->entries().back().detail(), failure);
        EXPECT_EQ(model->workspaceError().has_value(), row.banner);
        // Both sides are booleans: the status is set for each foreground row, cancelled ones
        // included, and must not be set for a background row.
        EXPECT_EQ(model->statusMessage() == "Stopped · See error details", !row.background);
        EXPECT_FALSE(model->foregroundRun()->owns(identity));
        // The error of this row is cleared so that the next row's banner check starts from none.
        model->setErrorMessage(std::nullopt);
        executor->runUntilIdle();
    }
}

TEST_F(SendGates, AWorkingActivityIsLiveOnlyWithARun) {
    const auto started = start("Question");
    const auto& identity = started.identity;
    EXPECT_TRUE(model->isResponseActivityLive(identity.conversationID, identity.messageID));
    EXPECT_FALSE(model->isResponseActivityLive(identity.conversationID, started.userMessageID)) << "no activity";
    EXPECT_FALSE(model->isResponseActivityLive(identity.conversationID, Uuid::random())) << "no such message";
    // A working activity restored without its run is not live.
    model->foregroundRun()->complete(identity.generationID);
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::working);
    EXPECT_FALSE(model->isResponseActivityLive(identity.conversationID, identity.messageID));
}

TEST_F(SendGates, SkillContextsFitUpToTheirLimit) {
    // The share of the 24,000 limit that is taken before any skill text: the chat's system prompt
    // plus 200 and 4,096. The prompt's own length is added to it, and `exact` fills the remainder
    // to the last character.
    const std::size_t fixed = TessalConversationRequestContext::chatSystemPrompt().size() + 200 + 4'096;
    const std::string prompt = "p";
    const std::string exact(24'000 - fixed - prompt.size(), 's');
    EXPECT_NO_THROW(TessalSendingModel::validateSkillContext(exact, prompt, 1));
    // One character more makes 24,001 and is refused. The last check has no skill text, and there
    // even a prompt of 30,000 characters passes, as this limit concerns skills.
    EXPECT_THROW(TessalSendingModel::validateSkillContext(exact + "s", prompt, 1), TessalSkillContextError);
    EXPECT_NO_THROW(TessalSendingModel::validateSkillContext(std::nullopt, std::string(30'000, 'p'), 5));
}

TEST_F(SendGates, AutomaticRoutingRanksAutoAsBalancedAndKeepsAuto) {
    const TessalConversationInferenceSelection selection{nullptr, "chosen", AgentEffort::automatic};
    // No list at all keeps the chosen model. That differs from an empty list, used further down,
    // which means that nothing is installed and is an error.
    EXPECT_EQ(selection.routingChat(std::nullopt).model, "chosen");
    LocalModel small{"qwen3:8b", 5'000'000'000, "8B", "Q4_K_M", std::vector<std::string>{"completion", "tools"}};
    const auto routed = selection.routingChat(std::vector<LocalModel>{small});
    EXPECT_EQ(routed.model, "qwen3:8b");
    // Routing picks the model but hands back the effort as automatic, so the choice is not turned
    // into a fixed level for the response.
    EXPECT_EQ(routed.effort, AgentEffort::automatic);
    try {
        (void)selection.routingChat(std::vector<LocalModel>{});
        // Reached when nothing was thrown, which would otherwise let the test pass without looking
        // at the message.
        FAIL() << "no eligible model";
    } catch (const TessalAutomaticModelSelectionError& error) {
        // A chat's way out, not the coding agent's.
        EXPECT_EQ(error.message(),
                  "No installed model is eligible for Auto in Chat. Download a model, or use an installed model with "
                  "manual selection.");
    }
}

TEST_F(SendGates, CompactionRequestsAndSummaries) {
    using Kind = TessalCompactionError::Kind;
    // Prepares without starting a response, so it can be asked repeatedly. Nullopt means that the
    // request was accepted. The prompt must be one that parse recognises, because its result is
    // used directly.
    auto kindOf = [this](const std::string& prompt) -> std::optional<Kind> {
        try {
            model->sending()->prepareCompaction(*TessalConversationCompactionCommand::parse(prompt));
        } catch (const TessalCompactionError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf("/compact"), Kind::noHistory);
    const auto started = start("Explain it");
    model->sending()->updateMessage(started.identity.conversationID, started.identity.messageID, "An explanation.");
    model->sending()->finishConversationResponse(started.identity, ResponseActivity::State::completed, std::nullopt);
    // The focus after the command may have 1,500 characters; at 1,501 the request is refused. The
    // command itself and its space are not part of that count.
    EXPECT_EQ(kindOf("/compact " + std::string(1'501, 'f')), Kind::inputTooLarge);
    EXPECT_EQ(kindOf("/compact " + std::string(1'500, 'f')), std::nullopt);

    const auto compaction = start("/compact");
    // Saves against the running compaction and turns its error into a value. A refused summary
    // leaves the run usable, so several can be tried on one identity before the good one.
    auto savedKind = [&](const std::string& summary) -> std::optional<Kind> {
        try {
            model->sending()->saveCompaction(summary, compaction.identity, false);
        } catch (const TessalCompactionError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    // Whitespace alone counts as no summary, because the ends are trimmed: the accepted one below
    // loses its two spaces on each side.
    EXPECT_EQ(savedKind(" \n\t "), Kind::invalidSummary);
    EXPECT_EQ(savedKind(std::string(6'001, 's')), Kind::invalidSummary);
    EXPECT_FALSE(model->selectedConversation()->compaction);
    EXPECT_EQ(savedKind("  The summary.  "), std::nullopt);
    ASSERT_TRUE(model->selectedConversation()->compaction);
    EXPECT_EQ(model->selectedConversation()->compaction->summary, "The summary.");
    // The summary covers everything up to and including the compaction's own reply, so that reply
    // is not treated as new history the next time.
    EXPECT_EQ(model->selectedConversation()->compaction->throughMessageID, compaction.identity.messageID);
    model->sending()->finishConversationResponse(compaction.identity, ResponseActivity::State::completed, std::nullopt);
    // Nothing was said since the summary, so a plain command has nothing to do. With a focus it is
    // accepted, and the one message it works from is the summary itself.
    EXPECT_EQ(kindOf("/compact"), Kind::alreadyCompact);
    const auto rewrite =
        model->sending()->prepareCompaction(*TessalConversationCompactionCommand::parse("/compact names"));
    ASSERT_EQ(rewrite.messages.size(), 1u) << "the summary is rewritten under the new focus";
    EXPECT_EQ(rewrite.throughMessageID, rewrite.messages.front().id);
}

TEST_F(SendGates, EffortWaitsForDownloads) {
    model->models()->composerControls()->selectDevelopmentEffort(AgentEffort::deep);
    EXPECT_EQ(model->composer()->effort(), AgentEffort::deep);
    // While a transfer exists the selection is ignored without an error, and the effort keeps its
    // earlier value, deep.
    model->downloads()->transfer = TessalRunHandle();
    model->models()->composerControls()->selectDevelopmentEffort(AgentEffort::quick);
    EXPECT_EQ(model->composer()->effort(), AgentEffort::deep);
}

TEST_F(SendGates, AnAgentRunIsSteerableAndReportsItsFailureAsAProjectRun) {
    openProject();
    model->composer()->setMode(ComposerMode::agent);
    model->composer()->setDraft("Refactor the parser");
    // Agent mode needs the project opened above; the gate test shows the same mode refused without
    // one.
    ASSERT_TRUE(model->conversations()->canSend());
    model->sending()->send();
    ASSERT_TRUE(model->isGenerating());
    EXPECT_EQ(model->foregroundRun()->route().kind, TessalForegroundRunRoute::Kind::steerableDevelopment);
    // The run is real here and ends by itself, so the executor is driven until generation stops
    // and then once more until idle, for work that the end of the run queued.
    executor->runUntil([this] { return !model->isGenerating(); });
    executor->runUntilIdle();
    // No engine listens: the agent's first request fails and the run reports it.
    EXPECT_EQ(reply().content,
              "Development stopped: Cannot connect to local Ollama. Start Ollama on this computer and try "
              "again.\n\nReview completed edits in Changes and actual command output in Terminal.");
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::failed);
    EXPECT_EQ(model->statusMessage(), "Stopped · See error details");
}

TEST_F(SendGates, SelectingChats) {
    const auto a = start("First").identity.conversationID;
    model->sending()->stopGeneration();
    model->conversations()->newConversation();
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat) << "no project: Chat, where a first message can go";
    const auto b = start("Second").identity.conversationID;
    model->sending()->stopGeneration();

    // The draft is the witness for both cases: choosing the chat that is already open leaves it,
    // and moving to another chat empties the composer.
    model->composer()->setDraft("kept");
    model->selectChatID(b, true);
    EXPECT_EQ(model->composer()->draft(), "kept") << "the same chat changes nothing";
    model->selectChatID(Uuid::random(), true);
    EXPECT_EQ(model->selectedConversationID(), b) << "an unknown id changes nothing";
    model->selectChatID(a, true);
    EXPECT_EQ(model->selectedConversationID(), a);
    EXPECT_EQ(model->composer()->draft(), "");
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
    // The question and its stopped reply; the list now shows the first chat's two messages and
    // none of the second's.
    EXPECT_EQ(model->conversations()->messages()->rowCount(), 2);
}

// What the application model wires for features built before what they read: each of
// these follows its input through it.
TEST_F(SendGates, TheChatGatesReachTheQueuedRowsAndTheModelMenu) {
    start("hello");
    model->composer()->setQueueMessages(true);
    model->queue()->queueDraft("A");
    const auto* chat = model->selectedConversation();
    ASSERT_TRUE(chat && chat->queuedMessages && chat->queuedMessages->size() == 1u);
    const QString id = QString::fromStdString(chat->queuedMessages->front().id.text());
    // Looks the row up again on each call, as the rows are rebuilt values. A missing row reads as
    // false, which is why the true result is asserted before the gate is shut.
    const auto canSteer = [&] { return model->queue()->rows().value(id).toMap().value("canSteer").toBool(); };
    ASSERT_TRUE(canSteer());
    // A download, which the chats' send gate follows and the queue does not.
    model->downloads()->transfer = TessalRunHandle();
    // The transfer is a plain member, so setting it tells nobody. The signal is emitted by hand,
    // both when the download begins and when it ends.
    emit model->downloads()->activeChanged();
    EXPECT_FALSE(canSteer()) << "the queued row's steer gate";
    model->downloads()->transfer.reset();
    emit model->downloads()->activeChanged();
    EXPECT_TRUE(canSteer());

    // The model menu's Plan entry: editing a queued message, which the chats' mode gate
    // follows and the menu does not, once the reply is over.
    model->sending()->finishConversationResponse(*model->foregroundRun()->activeResponse(),
                                                 ResponseActivity::State::completed, std::nullopt);
    executor->runUntilIdle();
    const Uuid chatID = model->selectedConversation()->id;
    const TessalQueuedMessage waiting{Uuid::random(), "B"};
    // The waiting message is put straight into the chat, as a queue left over after the reply
    // would be. The list may be absent and is created if so; announce then tells the followers
    // about the edit.
    auto* edited = model->chatList()->edit(chatID);
    if (!edited->queuedMessages) edited->queuedMessages.emplace();
    edited->queuedMessages->push_back(waiting);
    model->chatList()->announce(chatID);
    // The spy is connected after the preparation, so that it counts changes from the edit alone.
    // At least one is enough, as the number of signals is not fixed.
    QSignalSpy menuChanges(model->models()->menu(), &TessalModelMenuModel::menuChanged);
    model->queue()->editQueuedMessage(waiting.id);
    ASSERT_TRUE(model->composer()->isEditingQueuedMessage());
    EXPECT_GE(menuChanges.size(), 1);
}

// The composer's controls, below the workspace, name the file a long task goes out as once
// the project's development workspace is in.
TEST_F(SendGates, TheDraftsTaskFileFollowsTheDevelopmentWorkspace) {
    model->composer()->setMode(ComposerMode::agent);
    model->composer()->setDraft(std::string(20000, 'x'));
    auto* controls = model->models()->composerControls();
    // Mode and length already call for a file, but without a development workspace there is no
    // name to show. Opening the project and announcing it is the one thing that changes before the
    // next check.
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QString());
    openProject();
    emit model->workspace()->state()->developmentWorkspaceChanged();
    EXPECT_EQ(controls->announcedDraftTaskFilename(), QStringLiteral("task-description.txt"));
}

// The inspector's approval-mode gate follows whether the model may change, which is built
// after the workspace model (computer work planned shuts it, through the model's gate).
TEST_F(SendGates, TheApprovalModeGateFollowsWhetherTheModelMayChange) {
    auto* inspector = model->workspace()->inspector();
    ASSERT_TRUE(inspector->canChangeProjectApprovalMode());
    // Planning is switched on and off without touching the inspector, so both changes must reach
    // it through the gate it follows.
    model->agentTools()->setPlanningControls(true);
    EXPECT_FALSE(inspector->canChangeProjectApprovalMode());
    model->agentTools()->setPlanningControls(false);
    EXPECT_TRUE(inspector->canChangeProjectApprovalMode());
}

}  // namespace
}  // namespace tessal::test
