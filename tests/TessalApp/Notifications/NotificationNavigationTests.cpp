/*
 * Checks where a clicked notification takes the main window, and when the click is refused. Each
 * test saves three chats to a temporary storage folder, builds an application model over them,
 * writes the feed by hand and opens an entry. It then reads the outcome from the selected chat,
 * the destination, the tracked reply and the recorded marks. Model work runs on an executor and a
 * sleeper that the test steps itself. A model is stopped and its history written before the next
 * one starts, because they share one storage folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using Destination = TessalAppDestination;
using Kind = TessalNotificationKind;
using Target = TessalNotificationTarget;
// The identities of each markRead call, in call order.
using Marks = std::vector<std::vector<TessalNotificationID>>;

// The texts are fixed because they play no part in finding an entry; target, kind and read flag
// are what the tests vary.
TessalNotificationItem entry(Target target, Kind kind, bool isRead = false) {
    return {{std::move(target), std::move(kind)}, {"Title", "Preview", std::nullopt}, Date::now(), isRead};
}

// Every call makes a new request, so an entry that must be recognised later has to keep the kind
// it was given.
Kind attention() { return Kind::attention({Uuid::random()}); }

// Stands in for the work of a reply. It ends only on a stop request, so the reply is still running
// while a test makes its checks.
void workUntilStopped() {
    while (!task::currentStopToken().stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Clicking an entry of the notification feed, over a feed the test writes: three saved
// chats (where the agent task runs, the one open beside it, and a finished one whose
// reply has an activity), and, when asked, the agent task running in the background
// while a reply runs in the open chat.
class NotificationNavigation : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        // Set before any model exists, so that storage paths already lead into the temporary
        // folder when the first one is built.
        StoragePaths::overrideStorageRoot(folder / "storage");
    }
    void TearDown() override {
        // The model goes before the root is restored, so its last writes still land in the
        // temporary folder.
        reset();
        StoragePaths::overrideStorageRoot({});
    }
    void reset() {
        // Nothing to take down on the first call in a test, as makeModel resets before it builds.
        if (!model) return;
        // The order matters: running work is stopped first, what it left on the executor is run
        // next, and only then is the final save made and awaited. The model is destroyed last,
        // when no write of it is pending.
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        // A send writes the chats on a worker; a save made now is newer, so that a late
        // write of this model cannot land over the chats the next row saves.
        model->saveHistory();
        waitForHistoryWrites(*model, *executor);
        model.reset();
    }

    // The optional edit runs before the identifiers are copied and the chats saved, so a test can
    // change what the model will find on disk.
    void makeModel(const std::function<void(std::vector<Conversation>&)>& edit = {}) {
        reset();
        std::vector<Conversation> chats(3);
        const char* titles[] = {"Agent task", "Open chat", "Finished chat"};
        for (std::size_t index = 0; index < chats.size(); ++index) {
            chats[index].id = Uuid::random();
            chats[index].title = titles[index];
            chats[index].mode = "Chat";
            chats[index].updatedAt = Date::now();
        }
        finishedReply = Uuid::random();
        // The reply carries an activity, without which there would be nothing to show beside the
        // chat when its entry is opened.
        chats[2].messages = {ChatMessage::make("user", "Hello"),
                             ChatMessage(finishedReply, "assistant", "Hi.", ResponseActivity(Date::now()))};
        if (edit) edit(chats);
        agentChat = chats[0].id;
        openChat = chats[1].id;
        finishedChat = chats[2].id;
        // Saved in the folder the model is then given, and before it is built, so that it starts
        // with these chats.
        TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save(chats);
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        model->selectChatID(openChat, false);
    }

    // Starts a reply the way a sent message would. The chat is selected first, because the
    // composer and the submission work on the selected chat.
    TessalResponseIdentity begin(const Uuid& chat, TessalForegroundRunRoute route) {
        model->selectChatID(chat, false);
        model->composer()->setMode(ComposerMode::chat);
        model->composer()->setDraft("Go on");
        const auto submission = model->sending()->prepareConversationSubmission();
        EXPECT_TRUE(submission);
        const auto started = model->sending()->beginConversationResponse(*submission);
        EXPECT_TRUE(started);
        // The work given here runs until it is stopped, so the reply stays active after this
        // function returns.
        model->foregroundRun()->start(started->identity, std::move(route), workUntilStopped);
        return started->identity;
    }

    // The agent task goes on in the background and a reply of `openRoute` runs in the
    // open chat: the main window may not switch chats now.
    void startWork(TessalForegroundRunRoute openRoute = TessalForegroundRunRoute::backgroundCapable()) {
        // The agent task starts first and the open chat second. Each start selects its chat, so
        // this order leaves the open chat selected and the agent task behind it.
        agentReply = begin(agentChat,
                           TessalForegroundRunRoute::steerableDevelopment(std::make_shared<TessalForegroundSteering>()))
                         .messageID;
        begin(openChat, std::move(openRoute));
        ASSERT_EQ(model->selectedConversationID(), openChat);
        // Confirms the situation the rows are about. If the window could switch freely, a refusal
        // would prove nothing.
        ASSERT_FALSE(model->conversations()->canOpenSideChatInMain(agentChat));
    }

    // Valid only after startWork, which sets the agent's reply. The question is a member, so
    // repeated calls give the same identity.
    TessalNotificationItem agentQuestion() const { return entry(Target::response({agentChat, agentReply}), question); }
    TessalNotificationItem finished(Kind kind, bool isRead = false) const {
        return entry(Target::response({finishedChat, finishedReply}), std::move(kind), isRead);
    }
    void showFeed(std::vector<TessalNotificationItem> items) { model->tracedNotifications()->feed = std::move(items); }
    // Refers into the current model, so the reference must not be kept across makeModel or reset.
    const Marks& marked() const { return model->tracedNotifications()->marked; }
    // Gives the reply whose activity is shown, or nothing when none is tracked.
    std::optional<Uuid> trackedMessage() const {
        const auto& selection = model->navigation()->trackingSelection();
        return selection ? std::optional(selection->messageID) : std::nullopt;
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    // Declared after the folder, trace, executor and sleeper. Members are destroyed in reverse
    // order, so the model would go before the things it was given.
    std::unique_ptr<TracedAppModel> model;
    Uuid agentChat, openChat, finishedChat, finishedReply, agentReply;
    Kind question = attention();
};

TEST_F(NotificationNavigation, AReplyOpensItsChatAndActivityAndIsMarkedReadUnlessItStillRuns) {
    struct Row {
        const char* name;
        Kind kind;
        bool isRead;
        bool saves;
        bool opensActivity;
        bool storesRead;
    };
    // The second row makes the save fail: the entry still opens and the mark is still attempted. A
    // running reply is not marked, since it has yet to finish, and a read one needs no second
    // mark. A question is marked but leads to the chat alone, without an activity.
    const Row rows[] = {
        {"completed", Kind::completed(), false, true, true, true},
        {"failed, and the read state cannot be saved", Kind::failed(), false, false, true, true},
        {"working", Kind::working(), false, true, true, false},
        {"read already", Kind::completed(), true, true, true, false},
        {"a question", attention(), false, true, false, true},
    };
    makeModel();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One model serves all rows, so selection, destination and marks are put back each time;
        // otherwise a click that did nothing could pass on the previous row's result.
        model->selectChatID(openChat, false);
        model->navigation()->setDestination(Destination::settings);
        model->tracedNotifications()->marked.clear();
        model->tracedNotifications()->saves = row.saves;
        const auto item = finished(row.kind, row.isRead);
        showFeed({item});

        EXPECT_TRUE(model->notifications()->open(item));
        EXPECT_EQ(model->selectedConversationID(), finishedChat);
        EXPECT_EQ(model->navigation()->destination(), Destination::workspace);
        EXPECT_EQ(trackedMessage(), row.opensActivity ? std::optional(finishedReply) : std::nullopt);
        EXPECT_EQ(marked(), row.storesRead ? Marks{{item.id}} : Marks{});
    }
}

// While a reply runs in the open chat, only a question or approval of the running agent
// task may take the main window to its chat, and only while nothing else would be lost
// or interrupted: each row breaks one of those conditions.
TEST_F(NotificationNavigation, OnlyTheRunningAgentTasksRequestOpensWhileTheWindowMayNotSwitch) {
    // A row without an item of its own clicks the agent task's question, and one without a route
    // lets the open chat's reply go on in the background. A row therefore names only what departs
    // from the case that opens.
    struct Row {
        const char* name;
        std::function<void(NotificationNavigation&)> arrange;
        bool opens;
        std::function<TessalNotificationItem(const NotificationNavigation&)> item = {};
        TessalForegroundRunRoute openRoute = TessalForegroundRunRoute::backgroundCapable();
    };
    const auto nothing = [](NotificationNavigation&) {};
    const Row rows[] = {
        {"the agent task's question", nothing, true},
        {"a draft of white space and line breaks only", [](auto& t) { t.model->composer()->setDraft(" \n\t\n"); },
         true},
        {"the agent task's finished reply", nothing, false,
         [](const auto& t) {
             return entry(Target::response({t.agentChat, t.agentReply}), Kind::completed());
         }},
        {"a completed reply of another chat", nothing, false,
         [](const auto& t) { return t.finished(Kind::completed()); }},
        {"a question on another reply of the task's chat", nothing, false,
         [](const auto& t) {
             // The chat is right but the reply is not the running one, so belonging to the task's
             // chat is not enough.
             return entry(Target::response({t.agentChat, Uuid::random()}), attention());
         }},
        {"a reply that may only run in the foreground", nothing, false, {}, TessalForegroundRunRoute::foregroundOnly()},
        {"computer work handed over", [](auto& t) { t.model->agentTools()->setComputerWorkActive(true); }, false},
        {"controls being planned", [](auto& t) { t.model->agentTools()->setPlanningControls(true); }, false},
        {"a goal waiting for the automation centre",
         [](auto& t) {
             t.model->agentTools()->setPendingAgentGoal(
                 PendingAgentGoal{Uuid::random(), "Open the editor", "auto", t.openChat, Uuid::random()});
         },
         false},
        {"voice listening", [](auto& t) { t.model->tracedVoice()->currentPhase = TessalVoicePhase::listening; }, false},
        {"a scheduled task running", [](auto& t) { t.model->tracedScheduledTasks()->activeTask = Uuid::random(); },
         false},
        {"steering waiting", [](auto& t) { t.model->composer()->setPendingSteeringIDs({Uuid::random()}); }, false},
        {"a queued follow-up in the open chat",
         [](auto& t) {
             // Sending while a reply runs puts the message in the queue. The assertions make sure
             // that it is queued and the draft empty, so that the refusal comes from the queue and
             // not from an unsent draft.
             t.model->composer()->setDraft("And then?");
             t.model->sending()->send();
             ASSERT_TRUE(t.model->selectedConversation()->queuedMessages);
             ASSERT_EQ(t.model->selectedConversation()->queuedMessages->size(), 1u);
             ASSERT_EQ(t.model->composer()->draft(), "");
         },
         false},
        {"an unsent draft", [](auto& t) { t.model->composer()->setDraft("Half a thought"); }, false},
        {"an attached file",
         [](auto& t) {
             t.model->attachments()->state()->attachedFiles.push_back({"a.txt", "A"});
         },
         false},
        {"an attachment loading",
         [](auto& t) { t.model->attachments()->state()->pendingAttachments.insert(Uuid::random()); }, false},
        {"attachments importing", [](auto& t) { t.model->importingAttachments = true; }, false},
        {"a workspace loading", [](auto& t) { t.model->workspace()->state()->setLoadingWorkspace(true); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for every row, because the arrangements leave flags, drafts and files behind
        // that would make later rows fail for the wrong reason.
        makeModel();
        startWork(row.openRoute);
        // Runs after the replies have started: starting one sets the composer's draft and would
        // overwrite what a row puts there.
        row.arrange(*this);
        const auto item = row.item ? row.item(*this) : agentQuestion();
        showFeed({item});
        // Starts away from the workspace, so a refused click can be seen to leave even the
        // destination alone.
        model->navigation()->setDestination(Destination::settings);

        EXPECT_EQ(model->notifications()->open(item), row.opens);
        if (row.opens) {
            EXPECT_EQ(model->selectedConversationID(), agentChat);
            EXPECT_EQ(model->navigation()->destination(), Destination::workspace);
            EXPECT_EQ(trackedMessage(), std::nullopt) << "a request is answered in the chat";
            EXPECT_EQ(marked(), Marks{{item.id}});
        } else {
            // A refusal must have no partial effect: chat, destination and read state all stay as
            // they were.
            EXPECT_EQ(model->selectedConversationID(), openChat);
            EXPECT_EQ(model->navigation()->destination(), Destination::settings);
            EXPECT_TRUE(marked().empty());
        }
    }
}

TEST_F(NotificationNavigation, AScheduledRunOpensTheTasksOnlyWhileItIsTheTasksLatestRun) {
    makeModel();
    const Uuid task = Uuid::random(), latest = Uuid::random(), earlier = Uuid::random();
    TessalScheduledTaskRun run(latest, Date::now(), TessalScheduledTaskRunState::completed,
                               TessalScheduledTaskRunOutput(Date::now(), Date::now()));
    // The task knows one run, its latest. An entry for any other run has nothing left to show.
    model->tracedScheduledTasks()->taskList = {TessalScheduledTask(
        task,
        TessalScheduledTaskDefinition(
            "Morning brief", "Summarise the news.",
            TessalScheduledTaskContext(std::nullopt, TessalScheduledTaskMode::chat, {}, std::nullopt)),
        TessalTaskSchedule(Date::now(), TessalTaskRecurrence::once, "UTC"),
        TessalScheduledTaskProgress(true, {}, run))};
    struct Row {
        const char* name;
        TessalNotificationItem item;
        bool opens;
    };
    // The last row pairs the latest run's identifier with an unknown task, so the run alone must
    // not be enough for a match.
    const Row rows[] = {
        {"the latest run", entry(Target::scheduledRun({task, latest}), Kind::completed()), true},
        {"a run that is no longer the latest", entry(Target::scheduledRun({task, earlier}), Kind::failed()), false},
        {"a task that was removed", entry(Target::scheduledRun({Uuid::random(), latest}), Kind::completed()), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Closed again for each row, since the first one opens the list and the later ones expect
        // it to stay shut.
        model->navigation()->setShowScheduledTasks(false);
        model->tracedNotifications()->marked.clear();
        showFeed({row.item});
        EXPECT_EQ(model->notifications()->open(row.item), row.opens);
        EXPECT_EQ(model->navigation()->showScheduledTasks(), row.opens);
        EXPECT_EQ(marked().size(), row.opens ? 1u : 0u) << "an entry that did not open stays unread";
        // The scheduled tasks appear without leaving the open chat.
        EXPECT_EQ(model->selectedConversationID(), openChat);
    }
}

TEST_F(NotificationNavigation, ThePluginsPageOpensOnlyWhileVoiceIsIdle) {
    makeModel();
    const auto item = entry(Target::plugins(), attention());
    // Each phase other than idle must refuse the click. Idle comes last and is the only one that
    // opens the page.
    for (const auto phase : {TessalVoicePhase::requestingPermission, TessalVoicePhase::listening,
                             TessalVoicePhase::thinking, TessalVoicePhase::speaking, TessalVoicePhase::idle}) {
        SCOPED_TRACE(static_cast<int>(phase));
        const bool idle = phase == TessalVoicePhase::idle;
        model->tracedVoice()->currentPhase = phase;
        model->navigation()->setDestination(Destination::settings);
        // Cleared after the set-up, so the trace holds only the calls made by the click itself.
        trace->clear();
        showFeed({item});
        EXPECT_EQ(model->notifications()->open(item), idle);
        EXPECT_EQ(model->navigation()->destination(), idle ? Destination::plugins : Destination::settings);
        // Opening the page cancels voice even when it is idle, while a refused click does not
        // touch voice at all.
        EXPECT_EQ(*trace, idle ? std::vector<std::string>{"voice.end(cancel)"} : std::vector<std::string>{});
        EXPECT_EQ(marked().size(), idle ? 1u : 0u);
    }
}

TEST_F(NotificationNavigation, AnEntryIsFoundAgainByItsIdentityOnly) {
    makeModel();
    const auto question = finished(attention());
    showFeed({finished(Kind::completed()), question});
    struct Row {
        const char* name;
        TessalNotificationItem item;
        bool found;
    };
    // Keeps the target and kind of the entry in the feed and changes everything else, including
    // the read flag, as a click on an outdated row would.
    auto retold = finished(Kind::completed(), true);
    retold.content = {"Renamed chat", "", "/elsewhere"};
    retold.date = Date::fromReferenceSeconds(0);
    // Here only the request differs; reply and texts are those of the question in the feed, and
    // that must be enough not to find it.
    auto otherRequest = question;
    otherRequest.id.kind = attention();
    const Row rows[] = {
        {"new texts, date and read flag", retold, true},
        {"another request on the same reply", otherRequest, false},
        {"a reply that left the feed", entry(Target::response({finishedChat, Uuid::random()}), Kind::completed()),
         false},
        {"the plug-ins page", entry(Target::plugins(), Kind::completed()), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->selectChatID(openChat, false);
        model->tracedNotifications()->marked.clear();
        // Asking for the window target already marks the entry. Together with open this makes the
        // two marks counted below.
        EXPECT_EQ(model->notifications()->windowTarget(row.item).has_value(), row.found);
        EXPECT_EQ(model->notifications()->open(row.item), row.found);
        EXPECT_EQ(model->selectedConversationID(), row.found ? finishedChat : openChat);
        // The feed's own entry decides: it is unread, so both calls store it.
        EXPECT_EQ(marked().size(), row.found ? 2u : 0u);
        // Comes after the count because a found entry is marked once more here.
        EXPECT_EQ(model->notifications()->markRead(row.item.id), row.found);
    }
}

TEST_F(NotificationNavigation, AWindowOpensOnlyForAReplyWhoseChatStillExists) {
    makeModel();
    const auto task = Uuid::random();
    struct Row {
        const char* name;
        TessalNotificationItem item;
        std::optional<Uuid> chat;
    };
    // Only the first entry has a chat among the saved ones. Scheduled runs and the plug-ins page
    // have no chat a window could show, so they give no target and are not marked.
    const Row rows[] = {
        {"a reply", finished(Kind::completed()), finishedChat},
        {"a reply whose chat was deleted", entry(Target::response({Uuid::random(), Uuid::random()}), Kind::completed()),
         std::nullopt},
        {"a scheduled run", entry(Target::scheduledRun({task, Uuid::random()}), Kind::completed()), std::nullopt},
        {"the plug-ins page", entry(Target::plugins(), attention()), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->tracedNotifications()->marked.clear();
        showFeed({row.item});
        EXPECT_EQ(model->notifications()->windowTarget(row.item), row.chat);
        EXPECT_EQ(marked().size(), row.chat ? 1u : 0u);
        EXPECT_EQ(model->selectedConversationID(), openChat) << "the window opens beside the main one";
    }
}

TEST_F(NotificationNavigation, ARefusedSelectionAnswersFalseAndMarksNothing) {
    // The flag is set before the chats are saved, so the model loads the finished chat as unread.
    makeModel([](std::vector<Conversation>& chats) { chats[2].isUnread = true; });
    const auto item = finished(Kind::completed());
    showFeed({item});
    // Selecting the unread chat must save it as read first, and the history takes no writes.
    model->historySaves().setWritable(false);
    EXPECT_FALSE(model->notifications()->open(item));
    EXPECT_EQ(model->selectedConversationID(), openChat);
    // The click fails at the selection, so the later steps, tracking the reply and marking the
    // entry, must not have happened.
    EXPECT_EQ(trackedMessage(), std::nullopt);
    EXPECT_TRUE(marked().empty());
    // Allowed again, so that the save made while the model is taken down can be written.
    model->historySaves().setWritable(true);
}

TEST_F(NotificationNavigation, NothingOpensOrIsMarkedDuringTheShutDown) {
    makeModel();
    // One entry for a chat and one for a page, so both ways of opening are tried.
    const TessalNotificationItem items[] = {finished(Kind::completed()), entry(Target::plugins(), attention())};
    showFeed({items[0], items[1]});
    // Set by the callback through a reference, so it has to outlive the shut-down; the loop at the
    // end sees to that.
    bool finishedShutdown = false;
    // Returns before the work is done. The executor has not been stepped since, so the checks
    // below run while the shut-down is still under way.
    model->shutdownAsync([&finishedShutdown] { finishedShutdown = true; });
    for (const auto& item : items) {
        EXPECT_FALSE(model->notifications()->open(item));
        EXPECT_EQ(model->notifications()->windowTarget(item), std::nullopt);
        EXPECT_FALSE(model->notifications()->markRead(item.id));
    }
    EXPECT_EQ(model->selectedConversationID(), openChat);
    // Compared with the plug-ins page alone, as that is where the second entry would have led.
    EXPECT_NE(model->navigation()->destination(), Destination::plugins);
    EXPECT_TRUE(marked().empty());
    // Steps the shut-down to its end: run what is ready, then fire the next timer, and repeat.
    while (!finishedShutdown) {
        executor->runUntilIdle();
        // The history's last write ends it, reported from a worker.
        if (sleeper->pending.empty() && model->historySaves().writesInFlight() > 0) {
            // No timer is left and a write is still in progress on a worker. Running until idle
            // could return before its answer comes, so this waits for the flag itself.
            executor->runUntil([&finishedShutdown] { return finishedShutdown; });
            break;
        }
        // With no timer to fire and no write to wait for, nothing could move the shut-down on;
        // failing here keeps the loop from running forever.
        ASSERT_TRUE(sleeper->fireNext()) << "the shut-down stalled";
    }
}

}  // namespace
}  // namespace tessal::test
