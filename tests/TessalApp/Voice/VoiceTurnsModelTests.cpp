/*
 * Joins the real voice model, composer, chat list and foreground run through TessalVoiceTurns, and
 * fakes just the application, the scheduler, the speech service and the sleeper. A spoken turn
 * travels from the voice model through the turns object into the composer and the host's send,
 * which begins a run; the id of that run is kept in the voice model as generationID. An answer
 * carrying that id travels back the same way, and others are dropped. The tests also call the
 * turns object directly to try each refusal by itself.
 */
#include <gtest/gtest.h>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalScheduledTaskActivity.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Voice/TessalVoiceTurns.h"
#include "TessalApp/Voice/VoiceTestDoubles.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// The conversation's side of voice over a stand-in of the application: a selected chat
// whose queue may hold messages, a send that starts a reply, and the error line.

namespace tessal::test {
namespace {

// Shares the run with the turns object under test, so a reply begun or completed here is what that
// object sees as the active response. The flags set the answers to its questions, and the counters
// tell whether it went as far as sending or stopping.
class FakeVoiceTurnsHost : public TessalVoiceTurnsHost {
public:
    // The chat list is kept by reference, so it has to outlive the host.
    FakeVoiceTurnsHost(std::shared_ptr<TessalForegroundRun> run, const TessalChatList& chats)
        : run_(std::move(run)), chats_(chats) {}

    bool modeFits = true;
    TessalScheduledRunState scheduledRun;
    bool accepts = true;
    bool sendStarts = true;
    int sends = 0;
    int stops = 0;

    bool isChatModeCompatible(ComposerMode) const override { return modeFits; }
    bool canAcceptChatMessage(ComposerMode) const override { return accepts; }
    void send() override {
        ++sends;
        // Reads the selected chat without a check, so a chat must be selected before a send. With
        // sendStarts off, the call is counted but no response becomes active, as with a refused
        // send.
        if (sendStarts) run_->begin({Uuid::random(), *chats_.selectedID(), Uuid::random()}, std::nullopt);
    }
    void stopGeneration() override {
        ++stops;
        // Completes the run only if one is active, so a stop with nothing running is counted and
        // does no more.
        if (const auto active = run_->activeResponse()) run_->complete(active->generationID);
    }

private:
    std::shared_ptr<TessalForegroundRun> run_;
    const TessalChatList& chats_;
};

// The scheduler as voice sees it: a task has the main window or none does.
class FakeScheduledTasks : public TessalScheduledTaskActivity {
public:
    std::optional<Uuid> activeTaskID() const override { return active ? std::optional(taskID) : std::nullopt; }
    std::optional<Uuid> activeRunConversationID() const override { return std::nullopt; }
    bool active = false;
    Uuid taskID = Uuid::random();
};

// Members are built in the order written and destroyed in reverse. The host needs run and chats,
// and turns takes the addresses of most of the others, so turns stays last.
class VoiceTurnsModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        Conversation selected;
        selected.id = Uuid::random();
        chats.items().push_back(selected);
        chats.setSelectedID(selected.id);
        // Closes the circle: turns already points to the voice model, which can now reach turns as
        // its conversation.
        voice.conversation = turns;
    }
    // A response left active by a test is completed first, then the work queued on the executor
    // runs while the members still exist.
    void TearDown() override {
        if (const auto active = run->activeResponse()) run->complete(active->generationID);
        executor->runUntilIdle();
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalComposerModel composer{nullptr};
    TessalAgentToolsModel computerWork;
    std::shared_ptr<FakeSpeechService> service = std::make_shared<FakeSpeechService>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    TessalVoiceModel voice{{service, UserDefaults::inMemory(), sleeper}};
    TessalChatList chats;
    TessalQuitState quitState;
    TessalStatusLines statusLines;
    FakeScheduledTasks scheduledTasks;
    FakeVoiceTurnsHost host{run, chats};
    // Changes to host.scheduledRun made later in a test are seen by validation, so the same state
    // object is used on both sides.
    std::shared_ptr<TessalVoiceTurns> turns = std::make_shared<TessalVoiceTurns>(
        host, TessalVoiceTurns::Collaborators{&composer, run, &computerWork, &voice, &chats, &quitState, &statusLines,
                                              &scheduledTasks, host.scheduledRun});

    // SetUp adds a single chat and selects it, so the front one is the selected one.
    Conversation& chat() { return chats.items().front(); }

    // A live turn heard and sent after the silence: the voice model awaits its answer.
    void sendTurn(const std::string& text) {
        voice.start(true);
        service->startSucceeds();
        service->onUpdate(text, false);
        for (auto count = sleeper->pending.size(); count > 0; --count) sleeper->fireNext();
        ASSERT_EQ(voice.phase(), TessalVoicePhase::thinking);
        // The id is there only when the host's send has begun a run.
        ASSERT_TRUE(voice.generationID);
    }
};

// The fixture starts out with nothing in the way. Each condition is switched on, checked and
// switched off again, so that one refusal cannot hide behind another.
TEST_F(VoiceTurnsModel, EachRefusalOfAStartHasItsSentence) {
    const std::string busy = "Finish or stop the current task before starting voice input.";
    const std::string draftRequired = "Send or clear your draft before starting a live conversation.";
    host.modeFits = false;
    EXPECT_EQ(turns->validateVoiceStart(true),
              "Chat and Work stay fixed after the first message. Start a new chat to choose another mode.");
    EXPECT_EQ(turns->validateVoiceStart(false), std::nullopt) << "dictation keeps the mode";
    host.modeFits = true;
    // Either kind of scheduled work blocks dictation as well as a live start; the setters let one
    // loop body cover both.
    for (auto busyWith : std::vector<std::function<void(bool)>>{
             [this](bool on) { host.scheduledRun.setRunning(on); },
             [this](bool on) { scheduledTasks.active = on; },
         }) {
        busyWith(true);
        EXPECT_EQ(turns->validateVoiceStart(false), busy);
        busyWith(false);
    }
    // A queued message counts like an unsent draft for a live start, even with the composer empty.
    chat().queuedMessages = std::vector<TessalQueuedMessage>{TessalQueuedMessage{}};
    EXPECT_EQ(turns->validateVoiceStart(true), draftRequired);
    chat().queuedMessages.reset();
    host.accepts = false;
    EXPECT_EQ(turns->validateVoiceStart(true), busy);
    host.accepts = true;
    // Dictation may start over typed text. Validation has an effect here: it hands the text to the
    // voice model as a prefix for the words to come.
    composer.setDraft("Note:");
    EXPECT_EQ(turns->validateVoiceStart(false), std::nullopt);
    EXPECT_EQ(voice.draftPrefix, "Note:");
    composer.setDraft("");
    EXPECT_EQ(turns->validateVoiceStart(true), std::nullopt);
    // Accepting a live start also puts the composer into chat mode.
    EXPECT_EQ(composer.mode(), ComposerMode::chat);
    // The quit, which never ends, last.
    quitState.beginQuit();
    EXPECT_EQ(turns->validateVoiceStart(false), busy);
}

TEST_F(VoiceTurnsModel, ASpokenTurnGoesOutOnlyIntoAnEmptyChatComposer) {
    composer.setMode(ComposerMode::chat);
    composer.setDraft("typed");
    EXPECT_FALSE(turns->sendVoiceTurn("spoken"));
    // The typed text is refused before the host is asked to send.
    EXPECT_EQ(host.sends, 0);
    composer.setDraft("");
    host.sendStarts = false;
    EXPECT_FALSE(turns->sendVoiceTurn("spoken")) << "no response started";
    EXPECT_FALSE(voice.generationID);
    // The words are placed in the composer before the send, so a send that starts nothing does not
    // lose them.
    EXPECT_EQ(composer.draft(), "spoken") << "the refused turn stays in the draft";
    composer.setDraft("");
    host.sendStarts = true;
    ASSERT_TRUE(turns->sendVoiceTurn("spoken"));
    // The fake's send does not empty the composer, which is why the text is still there after a
    // successful turn.
    EXPECT_EQ(composer.draft(), "spoken");
    ASSERT_TRUE(voice.generationID);
    // The voice model waits for the very response that the send began, so a later answer can be
    // matched by id.
    EXPECT_EQ(voice.generationID, run->activeResponse()->generationID);
    EXPECT_FALSE(voice.isSendingTurn);
    EXPECT_FALSE(turns->sendVoiceTurn("again")) << "never while a response runs";
    // With a prefix set, accepted dictation would change the draft; it stays "spoken" because a
    // response is running.
    voice.draftPrefix = "kept";
    turns->updateVoiceDraft("late words");
    EXPECT_EQ(composer.draft(), "spoken") << "no dictation into a generating chat";

    turns->cancelVoiceTurn();
    EXPECT_EQ(host.stops, 1);
    // Cancelling depends on a known turn: once the id is cleared, the second call does not reach
    // the host.
    voice.clearGenerationID();
    turns->cancelVoiceTurn();
    EXPECT_EQ(host.stops, 1) << "nothing to cancel";
}

TEST_F(VoiceTurnsModel, OnlyTheVoiceTurnsAnswerReachesTheVoiceModelWithTheBestErrorAtHand) {
    sendTurn("first");
    const Uuid turn = *voice.generationID;
    // A completed answer with a foreign id leaves both the id and the thinking phase as they were.
    turns->answerVoiceTurn(Uuid::random(), std::string("other"), ResponseActivity::State::completed, std::nullopt);
    EXPECT_EQ(voice.generationID, turn);
    EXPECT_EQ(voice.phase(), TessalVoicePhase::thinking);
    // Set before either failure, so the first answer has two errors to choose from and the second
    // just this one.
    statusLines.setErrorMessage(std::string("The connection failed."));
    turns->answerVoiceTurn(turn, std::nullopt, ResponseActivity::State::failed, std::string("The model is gone."));
    EXPECT_FALSE(voice.generationID);
    EXPECT_EQ(voice.errorMessage(), "The model is gone.") << "the response's own detail first";

    // answerVoiceTurn informs the voice model but leaves the run active, so the first response is
    // completed here; otherwise the second turn would be refused.
    run->complete(run->activeResponse()->generationID);
    // The first turn's words are still in the composer and would block a live start.
    composer.setDraft("");
    sendTurn("second");
    turns->answerVoiceTurn(*voice.generationID, std::nullopt, ResponseActivity::State::failed, std::nullopt);
    EXPECT_EQ(voice.errorMessage(), "The connection failed.") << "then the error line";
}

}  // namespace
}  // namespace tessal::test
