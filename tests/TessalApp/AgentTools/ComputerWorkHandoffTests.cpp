/*
 * Follows a goal of computer work from its handover to the end of its reply. Each test starts from
 * a stored chat loaded into an app model, whose delayed and queued work waits until the test
 * releases it. Progress goes in through the automation runs with the goal's ID and comes out as
 * the content and activity of the reply, which the tests read from the model, from the message
 * rows or from the saved history. A goal has to be handed over before its reports count, and a
 * newer handover displaces the older one. The last test instead begins a foreground response and
 * watches its tools being cancelled.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Error.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"
#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalApp/AgentTools/TessalMacWorkScreenshots.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Holds one chat of two messages, the user's at index 0 and the assistant's empty reply at index
// 1, under IDs that stay the same for the whole test.
class ComputerWorkHandoff : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        Conversation chat;
        chat.id = conversationID;
        chat.title = "Work";
        chat.updatedAt = Date::now();
        ChatMessage reply(messageID, "assistant", "", ResponseActivity(Date::now()));
        chat.messages = {ChatMessage(Uuid::random(), "user", "open the calculator"), reply};
        // The chat has to be on disk before the model is made, as the model gets it by loading the
        // same folder.
        TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({chat});
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        // A loaded reply's activity reads as interrupted; the test puts a working one in
        // its place, as a reply handed over in this session has.
        for (auto& held : const_cast<std::vector<Conversation>&>(model->chatList()->chats()))
            if (held.id == conversationID) held.messages[1].activity = ResponseActivity(Date::now());
    }
    // Puts one goal in all the places that the runs consult: the conversation being worked for,
    // the active flag and the pending goal. Each call draws a new goal ID but names the same
    // reply, so a second call makes the first goal an older one for that reply. The returned copy
    // gives the test the ID for its reports.
    PendingAgentGoal handOver() {
        PendingAgentGoal goal{Uuid::random(), "open the calculator", "balanced", conversationID, messageID};
        model->agentTools()->agentConversation = goal;
        model->agentTools()->setComputerWorkActive(true);
        model->agentTools()->setPendingAgentGoal(goal);
        return goal;
    }
    // Searches the model's list at each call, so the caller sees the current content. The
    // reference points into that list and is best not kept across a change of it.
    const ChatMessage& reply() const {
        for (const auto& chat : model->chatList()->chats())
            for (const auto& message : chat.messages)
                if (message.id == messageID) return message;
        // A missing reply ends the test with an error, since there is nothing a reference could be
        // bound to.
        throw Error("no reply");
    }

    // Declared before the model and therefore destroyed after it, so the folder is still there
    // while the model shuts down.
    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // Delays do not pass by themselves: a pending one ends when the test calls fireNext(), and
    // what it queues runs when the test drives the executor.
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> model;
    Uuid conversationID = Uuid::random();
    Uuid messageID = Uuid::random();
};

// Twelve lines go in: step 1 to step 11 and one of 1000 characters. The last eight are step 5 to
// step 11 and the long one, so step 4 is the nearest line that must be gone.
TEST_F(ComputerWorkHandoff, MirrorsTheLastEightTraceLinesCutTo650Characters) {
    const auto goal = handOver();
    std::vector<std::string> trace;
    for (int line = 1; line <= 11; ++line) trace.push_back("step " + std::to_string(line));
    trace.push_back(std::string(1000, 'x'));
    model->automation()->runs()->reportAgentProgress(goal.id, "Working", trace, false);
    const auto& text = reply().content;
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(text.rfind("Working\n\n**Agent trace**\n- step 5\n", 0), 0u) << text;
    EXPECT_EQ(text.find("step 4"), std::string::npos);
    // Finding 650 characters here and not 651 below fixes the cut at exactly 650.
    EXPECT_NE(text.find("\n- " + std::string(650, 'x')), std::string::npos);
    EXPECT_EQ(text.find(std::string(651, 'x')), std::string::npos);
    const auto& entries = reply().activity->entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().content.title, "Working");
    // The cut applies to the reply's text alone; the activity entry keeps the newest trace line
    // whole.
    EXPECT_EQ(entries.back().content.detail, std::string(1000, 'x'));
    EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Working"));

    // A report replaces the reply's content instead of adding to it, and without trace lines the
    // heading goes too.
    model->automation()->runs()->reportAgentProgress(goal.id, "Only state", {}, false);
    EXPECT_EQ(reply().content, "Only state");

    // An action and what was observed after it stay one item of the list.
    model->automation()->runs()->reportAgentProgress(goal.id, "Checked",
                                                     {"Approved action 1: click\nObserved: a change"}, false);
    // The second line of the item is indented by two spaces, which in Markdown keeps it inside the
    // same bullet.
    EXPECT_EQ(reply().content, "Checked\n\n**Agent trace**\n- Approved action 1: click\n  Observed: a change");
}

TEST_F(ComputerWorkHandoff, TheShownReplyStopsWorkingWhenTheWorkFinishes) {
    // The rows belong to the selected chat, so it is selected before they are counted; row 1 is
    // the reply.
    model->setSelectedChatID(conversationID);
    auto* rows = model->conversations()->messages();
    ASSERT_EQ(rows->rowCount(), 2);
    // Asks the row model at each call, as a view would, rather than reading the activity directly.
    const auto live = [rows] {
        return rows->data(rows->index(1), TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool();
    };
    const auto goal = handOver();
    model->automation()->runs()->agentGoalStarted(goal.id);
    model->automation()->runs()->reportAgentProgress(goal.id, "Working", {"step 1"}, false);
    EXPECT_TRUE(live());
    // Created after the first report, so that it holds only the signals caused by the finishing
    // one.
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    model->automation()->runs()->reportAgentProgress(goal.id, "Done", {"step 1", "done"}, true);
    EXPECT_FALSE(live());
    // The row is told after the activity has finished, so that the view reads it settled.
    ASSERT_FALSE(changed.isEmpty());
    // The first argument of dataChanged is the top left index of the changed range.
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);
}

TEST_F(ComputerWorkHandoff, TheFirstFinishWinsAndReportsOfAnOlderGoalAreIgnored) {
    struct Row {
        const char* name;
        bool finishFirst;
        ResponseActivity::State expected;
    };
    // Both rows end with the same closing report; only the stop before it differs, so the expected
    // state shows which finish was kept.
    for (const auto& row : {Row{"stopped, then the closing report", true, ResponseActivity::State::stopped},
                            Row{"the closing report alone", false, ResponseActivity::State::completed}}) {
        SCOPED_TRACE(row.name);
        // The framework has already run this once; running it again gives each row a new model and
        // an unfinished reply.
        SetUp();
        const auto older = handOver();
        const auto goal = handOver();
        // This report claims to be final, yet it carries the displaced goal's ID, so it must
        // neither write to the shared reply nor end the newer goal's work.
        model->automation()->runs()->reportAgentProgress(older.id, "Old", {"old"}, true);
        EXPECT_EQ(reply().content, "") << "an older goal writes nothing";
        EXPECT_TRUE(model->agentTools()->isComputerWorkActive());
        EXPECT_TRUE(model->automation()->runs()->canStartAgentGoal(goal.id));
        EXPECT_FALSE(model->automation()->runs()->canStartAgentGoal(older.id));
        // Starting takes the goal out of the pending place, so it cannot be started from there a
        // second time.
        model->automation()->runs()->agentGoalStarted(goal.id);
        EXPECT_FALSE(model->agentTools()->pendingAgentGoal());
        if (row.finishFirst)
            model->automation()->runs()->finishComputerActivity(goal.id, ResponseActivity::State::stopped);
        // Sent in both rows. After a stop the activity stays stopped, while without one this
        // report completes it.
        model->automation()->runs()->reportAgentProgress(goal.id, "Done", {}, true);
        EXPECT_EQ(reply().activity->state(), row.expected);
        EXPECT_TRUE(model->agentTools()->isIdle());
        EXPECT_FALSE(model->agentTools()->agentConversation);
        // A finished goal stays finished: its ID does not start the work again.
        EXPECT_FALSE(model->automation()->runs()->canStartAgentGoal(goal.id));
    }
}

TEST_F(ComputerWorkHandoff, AReportedTrailIsSavedOnceAfterItsBurstWithItsFinalState) {
    const auto goal = handOver();
    std::vector<std::string> trace;
    // With the closing report below, 33 reports arrive before any delay ends, and they must share
    // one pending save.
    for (int step = 1; step <= 32; ++step) {
        trace.push_back("step " + std::to_string(step));
        model->automation()->runs()->reportAgentProgress(goal.id, "Working", trace, false);
    }
    model->automation()->runs()->reportAgentProgress(goal.id, "Done", trace, true);
    ASSERT_EQ(sleeper->pending.size(), 1u) << "one coalesced save for the whole burst";
    // Ends the delay, after which the write still has to be run by the executor.
    sleeper->fireNext();
    // Loads the history file anew at each call, so the checks see what was written and not what
    // the model holds. It gives nothing while the reply is not in the file.
    const auto saved = [this]() -> std::optional<ChatMessage> {
        for (const auto& chat : TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load())
            for (const auto& message : chat.messages)
                if (message.id == messageID) return message;
        return std::nullopt;
    };
    // Waits for the last step in the file; the chat stored by the fixture has an empty reply and
    // cannot satisfy this.
    executor->runUntil([&saved] {
        const auto message = saved();
        return message && message->content.find("- step 32") != std::string::npos;
    });
    const auto message = saved();
    // The save was scheduled by an early report but holds the last one, so the content is taken
    // when the delay ends.
    EXPECT_EQ(message->content.rfind("Done\n\n", 0), 0u) << message->content;
    ASSERT_TRUE(message->activity.has_value());
    EXPECT_EQ(message->activity->state(), ResponseActivity::State::completed);
    // Writing the burst has not scheduled another save.
    EXPECT_TRUE(sleeper->pending.empty());
}

TEST_F(ComputerWorkHandoff, TheUsersStopEndsTheWorkAsStopped) {
    const auto goal = handOver();
    int stops = 0;
    // Stands in for the hook that ends the automation itself and counts how often it is called.
    model->agentTools()->stopAutomation = [&] { ++stops; };
    // No foreground response was begun here, so the general stop has to reach the handed-over work
    // by itself.
    model->sending()->stopGeneration();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::stopped);
    EXPECT_EQ(reply().content, "Computer work stopped by you.");
    EXPECT_TRUE(model->agentTools()->isIdle());
    (void)goal;
}

// A reply's desktop tools act only while the reply is the chat's own: a scheduled run that
// starts takes them from it.
TEST_F(ComputerWorkHandoff, AReplysDesktopToolsStopWhenAScheduledRunStarts) {
    model->setSelectedChatID(conversationID);
    // The first ID names the generation, which is also what completes the response at the end.
    const TessalResponseIdentity response{Uuid::random(), conversationID, messageID};
    model->foregroundRun()->begin(response, std::nullopt);
    const auto run =
        model->automation()->runs()->makeMacWorkRun({"open the calculator", std::nullopt, true}, response, {});
    // No application has this ID, so a live call returns an error result. That differs from the
    // exception expected once the run has lost the reply, and lets one call tell both cases apart.
    const DevelopmentToolCall call("tessal_mac_windows", DevelopmentJSONObject{{"application_id", "?"}});
    EXPECT_TRUE(run.screenshots->execute(call).isError) << "refused as no application's, so still the reply's";
    auto* running = model->schedules()->runs()->runningState();
    running->setRunning(true);
    EXPECT_THROW(run.screenshots->execute(call), CancellationError);
    running->setRunning(false);
    model->foregroundRun()->complete(response.generationID);
}

}  // namespace
}  // namespace tessal::test
