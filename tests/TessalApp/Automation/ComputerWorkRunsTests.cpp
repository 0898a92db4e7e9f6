/*
 * Drives TessalComputerWorkRuns the way the automation side would: a goal is handed over, started,
 * reported on and finished or stopped. The collaborators are the real app models held by the
 * fixture; only the host is a fake. Results are read back from the assistant message in the chat
 * list, the status line, the work model and the host's record of queue runs. handOver() has to
 * come first in a test that expects its goal to be accepted, since a goal is matched by its id.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/BidiIsolation.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Automation/TessalComputerWorkRuns.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalMessageViews.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The reply the work is mirrored into is the list's, and what the work asked for.
class FakeComputerWorkHost : public TessalComputerWorkHost, public TessalMessageViews {
public:
    // The notifications are ignored because the tests read the reply straight from the chat list.
    void messageChanged(const Uuid&, const Uuid&, Change) override {}
    void finishGeneration(const Uuid&, ResponseActivity::State, const std::optional<std::string>&) override {}
    // Keeps the argument of each call, so the vector shows both how often the queue was resumed
    // and whether it was told to continue automatically.
    void finishQueuedMessageRun(bool automaticallyContinue) override { queueRuns.push_back(automaticallyContinue); }

    std::vector<bool> queueRuns;
};

class ComputerWorkRuns : public ::testing::Test {
protected:
    // The ids are declared last but are already set here, because all members are initialised
    // before the constructor body. The chat holds the user's request at index 0 and an empty
    // assistant reply at index 1, with an activity whose state the tests follow.
    ComputerWorkRuns() {
        ensureQtApplication();
        Conversation chat;
        chat.id = conversationID;
        chat.messages = {ChatMessage(Uuid::random(), "user", "open the calculator"),
                         ChatMessage(messageID, "assistant", "", ResponseActivity(Date::now()))};
        chats.items().push_back(std::move(chat));
    }
    // Puts the work model in the state of a goal that is waiting to be started. The same goal is
    // stored twice on purpose: the pending copy is cleared when the goal starts, while
    // agentConversation lasts until the work ends.
    PendingAgentGoal handOver() {
        PendingAgentGoal goal{Uuid::random(), "open the calculator", "balanced", conversationID, messageID};
        work.agentConversation = goal;
        work.setComputerWorkActive(true);
        work.setPendingAgentGoal(goal);
        return goal;
    }
    // Index 1 is the assistant message added by the constructor. Call it again after each step
    // instead of keeping the reference.
    const ChatMessage& reply() const { return chats.chats().front().messages[1]; }

    // No test here drives this executor, so everything they check has to happen during the call
    // itself.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> foregroundRun = TessalForegroundRun::create(executor);
    TessalAgentToolsModel work;
    TessalModelSelectionModel modelSelection;
    TessalVoiceModel voice;
    TessalAppNavigationState navigation;
    TessalChatList chats;
    TessalQuitState quitState;
    TessalStatusLines statusLines;
    FakeComputerWorkHost host;
    TessalResponseWriter writer{{&chats, &host}};
    TessalScheduledRunState scheduledRun;
    // Holds pointers to the members above, and the writer likewise points at chats and host.
    // Declaring it after them means it is built last of these and destroyed before anything it
    // points to.
    TessalComputerWorkRuns runs{host,
                                {.executor = executor,
                                 .chats = &chats,
                                 .quitState = &quitState,
                                 .statusLines = &statusLines,
                                 .computerWork = &work,
                                 .foregroundRun = foregroundRun,
                                 .modelSelection = &modelSelection,
                                 .voice = &voice,
                                 .navigation = &navigation,
                                 .writer = &writer,
                                 .scheduledRun = scheduledRun}};
    Uuid conversationID = Uuid::random();
    Uuid messageID = Uuid::random();
};

TEST_F(ComputerWorkRuns, TheCentresProgressIsMirroredInTheReplyUntilTheWorkFinishes) {
    const auto goal = handOver();
    ASSERT_TRUE(runs.canStartAgentGoal(goal.id));
    runs.agentGoalStarted(goal.id);
    EXPECT_FALSE(work.pendingAgentGoal());

    // The last argument says whether the work has ended. With false, the reply and status are
    // updated but the activity stays working and the queue is not touched. The status line takes
    // only the headline, while the reply adds the trace as a list.
    runs.reportAgentProgress(goal.id, "Working", {"step 1"}, false);
    EXPECT_EQ(reply().content, "Working\n\n**Agent trace**\n- step 1");
    EXPECT_EQ(statusLines.status(), "Working");
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::working);
    EXPECT_TRUE(host.queueRuns.empty());

    // The finishing report completes the activity, clears the work model and resumes the message
    // queue exactly once. The same goal id can then no longer be started.
    runs.reportAgentProgress(goal.id, "Done", {"step 1", "done"}, true);
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::completed);
    EXPECT_TRUE(work.isIdle());
    EXPECT_FALSE(work.agentConversation);
    EXPECT_EQ(host.queueRuns, std::vector<bool>{true});
    EXPECT_FALSE(runs.canStartAgentGoal(goal.id));
}

TEST_F(ComputerWorkRuns, AnOverrideInTheTraceCannotReverseTheWordsAfterIt) {
    struct Case {
        std::string line;
        std::string item;
    };
    // Longer than a trace line may be. The expected 643 letters follow from a cut at 650
    // characters: 6 for "Goal: ", 1 for the opening isolate and 643 from the goal. The closing
    // isolate is lost in the cut, so the inner opening one is dropped and a new pair is put around
    // the line.
    const std::string longGoal = std::string(700, 'g');
    for (const Case& c : std::vector<Case>{
             {"Goal: x\u202Efdp.exe. App choice: automatic.", "- \u2068Goal: xfdp.exe. App choice: automatic.\u2069"},
             {"Approved action 1: type \u202Eabc\nObserved: \u202Edone",
              "- \u2068Approved action 1: type abc\u2069\n  \u2068Observed: done\u2069"},
             // The cut takes the isolate's end: the line is isolated again as a whole.
             {"Goal: \u2068" + longGoal + "\u2069. App choice: automatic.",
              "- \u2068Goal: " + std::string(643, 'g') + "\u2069"},
             {"step 1", "- step 1"},
         }) {
        // Overrides (U+202E) are removed and the line is wrapped in U+2068 and U+2069. A newline
        // inside an item gives two separately isolated lines, the second indented by two spaces,
        // because an isolate does not reach past the end of a paragraph. A line without
        // directional controls, such as "step 1", is not wrapped.
        const std::string text = TessalComputerWorkRuns::computerWorkText("Working", {c.line});
        EXPECT_EQ(text, "Working\n\n**Agent trace**\n" + c.item) << c.line;
        // Filtering the result again must change nothing, which shows that each directional
        // control left in the text has its partner.
        EXPECT_EQ(text::droppingUnpairedDirectionalControls(text), text) << c.line;
    }
}

TEST_F(ComputerWorkRuns, AnotherGoalsReportsAndStartsAreRefused) {
    const auto goal = handOver();
    const Uuid older = Uuid::random();
    EXPECT_FALSE(runs.canStartAgentGoal(older));
    runs.agentGoalStarted(older);
    EXPECT_TRUE(work.pendingAgentGoal());
    // Even a finishing report is ignored when the id is another goal's: the reply stays empty and
    // the current work stays active.
    runs.reportAgentProgress(older, "Old", {"old"}, true);
    EXPECT_EQ(reply().content, "");
    EXPECT_TRUE(work.isComputerWorkActive());
    // After quitting has begun, even the goal that was handed over may not start.
    quitState.beginQuit();
    EXPECT_FALSE(runs.canStartAgentGoal(goal.id));
}

TEST_F(ComputerWorkRuns, TheUsersStopEndsTheWorkAsStopped) {
    // The goal is not started first, so this also shows that stopping works while it is still
    // pending.
    handOver();
    int stops = 0;
    work.stopAutomation = [&] { ++stops; };
    runs.stopComputerWork();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(reply().activity->state(), ResponseActivity::State::stopped);
    EXPECT_EQ(reply().content, "Computer work stopped by you.");
    EXPECT_TRUE(work.isIdle());
    // Nothing runs any more: a second stop does nothing.
    runs.stopComputerWork();
    EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace tessal::test
