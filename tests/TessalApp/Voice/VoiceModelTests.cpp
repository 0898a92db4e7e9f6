/*
 * Drives the voice model through its phases, from asking for permission to listening, thinking,
 * speaking and back, with no microphone, speech engine or clock. The test plays the outside world:
 * it calls the handlers that the model gave to the fake speech service, fires the waits held by
 * the manual sleeper and hands over answers with responseFinished. The results are read from the
 * model's phase, transcript and error, and from what the fakes recorded. A handler can be called
 * only after the model has passed it to the service, so a start comes before startSucceeds, and
 * startSucceeds before words are heard.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/UserDefaults.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Voice/VoiceTestDoubles.h"

namespace tessal::test {
namespace {

using Phase = TessalVoicePhase;

class VoiceModel : public ::testing::Test {
protected:
    // The defaults become the standard ones before the model is built, with the language set to
    // English because the tests compare English sentences. The model shares the service, defaults
    // and sleeper with the fixture, which lets a test steer and inspect them from outside.
    VoiceModel() {
        ensureQtApplication();
        defaults->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults);
        service->installed = {{"gmw/en-US", "English (America)", "en-us"}, {"trk/tr", "Turkish", "tr"}};
        model = std::make_unique<TessalVoiceModel>(TessalVoiceModel::Collaborators{service, defaults, sleeper});
        model->conversation = conversation;
    }
    // The model goes first, while the standard defaults are still the ones it was built with.
    ~VoiceModel() override {
        model.reset();
        UserDefaults::setStandard(nullptr);
    }

    // Starts and lets the service report that the microphone runs.
    void listen(bool live) {
        // start leaves the model requesting permission; the service's report moves it to
        // listening. A failed ASSERT here leaves just this helper, and the test body runs on.
        model->start(live);
        service->startSucceeds();
        ASSERT_EQ(model->phase(), Phase::listening);
    }
    // Uses the handler of the latest capture, since each startListening replaces it. A test that
    // needs an older handler has to copy it beforehand.
    void hear(const std::string& text, bool final = false) { service->onUpdate(text, final); }
    // Fires every wait begun so far.
    void fireAll() {
        // The count is taken before the first wait fires, so a wait begun by one of these
        // callbacks stays pending instead of being fired in the same pass.
        for (auto count = sleeper->pending.size(); count > 0; --count) sleeper->fireNext();
    }
    // A live turn heard, the silence waited out and the turn sent: now awaiting the answer.
    void sendTurn(const std::string& text) {
        // Needs a conversation that accepts the start and the turn; with sends set to false the
        // model would go idle instead of thinking.
        listen(true);
        hear(text);
        fireAll();
        ASSERT_EQ(model->phase(), Phase::thinking);
    }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<FakeSpeechService> service = std::make_shared<FakeSpeechService>();
    std::shared_ptr<FakeVoiceConversation> conversation = std::make_shared<FakeVoiceConversation>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TessalVoiceModel> model;
};

// Dictation passes each partial to the conversation as the whole draft, not as an addition:
// "hello" is followed by "hello world". The final result ends voice with no turn sent.
TEST_F(VoiceModel, DictationWritesEachUpdateAndEndsOnTheFinalResult) {
    QSignalSpy phases(model.get(), &TessalVoiceModel::phaseChanged);
    model->start(false);
    EXPECT_EQ(model->phase(), Phase::requestingPermission);
    service->startSucceeds();
    EXPECT_EQ(model->phase(), Phase::listening);
    hear("hello");
    hear("hello world");
    EXPECT_EQ(conversation->drafts, (std::vector<std::string>{"hello", "hello world"}));
    EXPECT_EQ(model->transcript(), "hello world");
    hear("hello world", true);
    EXPECT_EQ(model->phase(), Phase::idle);
    EXPECT_EQ(conversation->drafts.back(), "hello world");
    EXPECT_EQ(conversation->cancels, 0);  // nothing was awaited
    // Requesting permission, listening and idle make three changes; further signals are allowed.
    EXPECT_GE(phases.count(), 3);
    EXPECT_TRUE(sleeper->pending.empty());  // dictation never waits for silence
}

TEST_F(VoiceModel, AFailedStartOrBrokenRecognitionEndsWithItsMessage) {
    model->start(false);
    // The start handler takes an optional message: text means that the capture failed, nullopt
    // that it runs.
    service->started(std::string("No working microphone is available."));
    EXPECT_EQ(model->phase(), Phase::idle);
    EXPECT_EQ(model->errorMessage(), "No working microphone is available.");

    listen(false);
    EXPECT_FALSE(model->errorMessage());  // a start clears it
    service->onFailure("Speech recognition stopped unexpectedly.");
    EXPECT_EQ(model->phase(), Phase::idle);
    EXPECT_EQ(model->errorMessage(), "Speech recognition stopped unexpectedly.");
    EXPECT_FALSE(model->lastAttemptWasLive());
}

// The conversation is asked before the service is touched, so a refusal leaves no capture to stop.
// The attempt still counts as live although no live conversation exists, which keeps the two
// getters apart.
TEST_F(VoiceModel, ARefusedStartShowsTheConversationsSentence) {
    for (const char* refusal :
         {"Chat and Work stay fixed after the first message. Start a new chat to choose another mode.",
          "Finish or stop the current task before starting voice input.",
          "Send or clear your draft before starting a live conversation."}) {
        conversation->refusal = refusal;
        model->start(true);
        EXPECT_EQ(model->phase(), Phase::idle) << refusal;
        EXPECT_EQ(model->errorMessage(), refusal);
        EXPECT_TRUE(model->transcript().empty());
        EXPECT_FALSE(model->isLiveConversation());
        EXPECT_TRUE(model->lastAttemptWasLive());
    }
    // Three refused attempts in the loop, and the microphone was never requested.
    EXPECT_EQ(service->starts, 0);
}

// The sentence comes from the model itself here, as there is no conversation left to give a
// refusal.
TEST_F(VoiceModel, WithoutAConversationVoiceIsBusy) {
    model->conversation.reset();
    model->start(false);
    EXPECT_EQ(model->errorMessage(), "Finish or stop the current task before starting voice input.");
}

// The silence timer: an identical partial does not postpone the turn, one that differs
// only by blanks does, and a blank partial cancels the pending send.
TEST_F(VoiceModel, SilenceDecidesWhenALiveTurnGoesOut) {
    listen(true);
    hear("what is");
    hear("what is the time");
    // A replaced wait is not taken out of the sleeper. It stays in the list and has to find out,
    // when fired, that a newer one has taken its place.
    ASSERT_EQ(sleeper->pending.size(), 2u);
    EXPECT_EQ(sleeper->delays.back(), TessalVoiceModel::kSilenceDelay);
    hear("what is the time");  // identical: no new wait, the last one still counts
    EXPECT_EQ(sleeper->pending.size(), 2u);
    // Both waits fire, yet one turn goes out, with the latest words.
    fireAll();
    EXPECT_EQ(conversation->turns, (std::vector<std::string>{"what is the time"}));
    EXPECT_EQ(model->phase(), Phase::thinking);

    conversation->turns.clear();
    // Ends the live conversation without cancelling the response, so that the next part can start
    // from idle.
    model->end(false);
    listen(true);
    hear("hello");
    hear("hello ");  // blanks only: a new wait, the old one is void
    ASSERT_EQ(sleeper->pending.size(), 2u);
    sleeper->fireNext();  // the first wait is void
    EXPECT_TRUE(conversation->turns.empty());
    sleeper->fireNext();
    // The transcript was "hello " with a trailing blank; the turn is trimmed before it is sent.
    EXPECT_EQ(conversation->turns, (std::vector<std::string>{"hello"}));

    conversation->turns.clear();
    model->end(false);
    sleeper->pending.clear();
    listen(true);
    hear("stop");
    hear("   ");  // blank: the pending send is cancelled and no new wait starts
    // The one entry is the wait begun by "stop". Firing it below must send nothing, because the
    // blank partial has made it void, and the model goes on listening.
    EXPECT_EQ(sleeper->pending.size(), 1u);
    fireAll();
    EXPECT_TRUE(conversation->turns.empty());
    EXPECT_EQ(model->phase(), Phase::listening);
}

// No wait is fired in this test: the final flag alone sends the turn. The turn is trimmed, while
// the transcript keeps the blanks as they were heard.
TEST_F(VoiceModel, AFinalResultSendsAtOnceAndAFinalBlankListensAgain) {
    listen(true);
    hear(" good morning ", true);
    EXPECT_EQ(conversation->turns, (std::vector<std::string>{"good morning"}));
    EXPECT_EQ(model->transcript(), " good morning ");

    model->end(false);
    listen(true);
    const int starts = service->starts;
    hear("  ", true);
    // A blank final result ends that capture without a turn, so the model opens a new one and
    // passes through the permission phase again with an empty transcript.
    EXPECT_EQ(service->starts, starts + 1);
    EXPECT_EQ(model->phase(), Phase::requestingPermission);
    EXPECT_TRUE(model->transcript().empty());
}

// The fake records the turn and returns false. The model then leaves the live conversation instead
// of waiting for an answer that will not come.
TEST_F(VoiceModel, ATurnNotSentEndsTheConversationAsBusy) {
    conversation->sends = false;  // a response is still generating
    listen(true);
    hear("next question");
    fireAll();
    EXPECT_EQ(model->phase(), Phase::idle);
    EXPECT_FALSE(model->isLiveConversation());
    EXPECT_EQ(model->errorMessage(), "Finish or stop the current task before starting voice input.");
}

TEST_F(VoiceModel, TheAnswerIsSpokenThenItListensAgain) {
    // Chosen before the turn, because the voice is passed along with the text when the answer is
    // spoken.
    model->setSelectedVoiceID("trk/tr");
    sendTurn("hello");
    model->responseFinished(std::string("Hi there."), std::nullopt);
    EXPECT_EQ(model->phase(), Phase::speaking);
    ASSERT_EQ(service->spoken.size(), 1u);
    EXPECT_EQ(service->spoken[0], (std::pair<std::string, std::string>{"Hi there.", "trk/tr"}));
    const int starts = service->starts;
    // The end of speech is what reopens the microphone in a live conversation; the service has to
    // report running again before words count.
    service->onFinished();
    EXPECT_EQ(service->starts, starts + 1);
    EXPECT_EQ(model->phase(), Phase::requestingPermission);
    EXPECT_TRUE(model->isLiveConversation());

    // No usable answer: listen again at once; an error ends with it.
    service->startSucceeds();
    hear("again");
    fireAll();
    // An answer of blanks and line breaks counts as none, so nothing is spoken and the speaking
    // phase is skipped.
    model->responseFinished(std::string(" \n"), std::nullopt);
    EXPECT_EQ(model->phase(), Phase::requestingPermission);
    service->startSucceeds();
    hear("once more");
    fireAll();
    // An error, unlike a blank answer, ends the live conversation, and its text is shown.
    model->responseFinished(std::nullopt, std::string("The model is unreachable."));
    EXPECT_EQ(model->phase(), Phase::idle);
    EXPECT_EQ(model->errorMessage(), "The model is unreachable.");
    // Outside a waiting live turn, an answer does nothing.
    model->responseFinished(std::string("late"), std::nullopt);
    // Still the first answer alone: the blank one, the failed one and the late one added nothing.
    EXPECT_EQ(service->spoken.size(), 1u);
}

TEST_F(VoiceModel, InterruptWhileThinkingCancelsTheResponseAndListens) {
    sendTurn("tell me a story");
    // Stopping the response ends voice as a side effect, as the application model does.
    conversation->duringCancel = [this] { model->end(false); };
    // The cancel calls back into the model and ends voice while interrupt is still running.
    // Interrupt has to start listening after that, or the live conversation would be lost.
    model->interrupt();
    // The nested end(false) must not ask for a second cancel.
    EXPECT_EQ(conversation->cancels, 1);
    EXPECT_TRUE(model->isLiveConversation());
    EXPECT_EQ(model->phase(), Phase::requestingPermission);
}

TEST_F(VoiceModel, InterruptWhileSpeakingStopsTheSpeechWithoutASecondListening) {
    sendTurn("hello");
    model->responseFinished(std::string("A long answer."), std::nullopt);
    // Copied before the interrupt, because the fake's stopSpeaking drops its own handler and the
    // late completion could not be played otherwise.
    auto finished = service->onFinished;
    const int starts = service->starts;
    model->interrupt();
    // The answer has already arrived, so there is no response left to cancel; only its speech
    // stops.
    EXPECT_EQ(conversation->cancels, 0);
    EXPECT_EQ(service->starts, starts + 1);
    finished();  // a late completion of the stopped answer
    // Without a check for stale completions this would be starts + 2, a second capture over the
    // first.
    EXPECT_EQ(service->starts, starts + 1);
}

TEST_F(VoiceModel, EndCancelsAnAwaitedAnswerOnlyWhenAsked) {
    sendTurn("first");
    model->end(false);
    EXPECT_EQ(conversation->cancels, 0);
    // The response was left running, so its answer can still arrive. It must not be spoken once
    // voice has ended.
    model->responseFinished(std::string("ignored"), std::nullopt);
    EXPECT_TRUE(service->spoken.empty());

    sendTurn("second");
    model->end(true);
    EXPECT_EQ(conversation->cancels, 1);
    EXPECT_EQ(model->phase(), Phase::idle);
}

// Starting live switches the mode to Chat, whose change handling ends voice inside the
// validation: the start goes on afterwards.
TEST_F(VoiceModel, AModeSwitchDuringTheStartDoesNotStopIt) {
    // end(true) runs inside start, before the fake returns its verdict. The start must set its
    // live state afterwards or restore it, so that the nested end does not undo it.
    conversation->duringValidation = [this] { model->end(true); };
    model->start(true);
    EXPECT_TRUE(model->isLiveConversation());
    EXPECT_EQ(model->phase(), Phase::requestingPermission);
    service->startSucceeds();
    EXPECT_EQ(model->phase(), Phase::listening);
}

TEST_F(VoiceModel, LateReportsOfAnEndedCaptureAreIgnored) {
    listen(false);
    // Copies of the three handlers stand for a service that reports after it was told to stop. The
    // model has to recognise them as belonging to an ended capture, since calling them is still
    // possible.
    auto update = service->onUpdate;
    auto failure = service->onFailure;
    auto started = service->started;
    model->end(true);
    update("late words", false);
    failure("late failure");
    started(std::nullopt);
    EXPECT_TRUE(conversation->drafts.empty());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->phase(), Phase::idle);

    // A late partial of a submitted turn is stale too.
    listen(true);
    hear("turn");
    // Taken while the capture is valid and called once the turn is out: the words that were sent
    // stay in the transcript, and thinking goes on.
    auto turnUpdate = service->onUpdate;
    fireAll();
    turnUpdate("turn and more", false);
    EXPECT_EQ(model->transcript(), "turn");
    EXPECT_EQ(model->phase(), Phase::thinking);
}

TEST_F(VoiceModel, PreviewSpeaksThePhraseAndEndsIdle) {
    model->previewVoice();
    EXPECT_EQ(model->phase(), Phase::speaking);
    ASSERT_EQ(service->spoken.size(), 1u);
    EXPECT_EQ(service->spoken[0].first, "Hello, I am Tessal. What would you like to work on today?");
    service->onFinished();
    // A preview ends idle, whereas a spoken answer in a live conversation leads back to listening.
    EXPECT_EQ(model->phase(), Phase::idle);

    listen(false);
    model->previewVoice();  // never while listening
    EXPECT_EQ(service->spoken.size(), 1u);
    // The dictation has to end first, so that the live turn below can start.
    model->end(true);
    sendTurn("hi");
    model->previewVoice();  // never in a live conversation
    EXPECT_EQ(service->spoken.size(), 1u);
}

TEST_F(VoiceModel, TheChosenVoiceIsStoredAndRestoredOnlyWhenInstalled) {
    model->setSelectedVoiceID("");
    EXPECT_EQ(defaults->stringForKey("selectedSpeechVoiceID"), "");
    model->setSelectedVoiceID("trk/tr");
    EXPECT_EQ(defaults->stringForKey("selectedSpeechVoiceID"), "trk/tr");
    // Listing the voices loads the speech engine: the check waits for the first read.
    const int listings = service->listings;
    TessalVoiceModel restored({service, defaults, sleeper});
    // Compared before the choice is read, because the first read may list the voices.
    EXPECT_EQ(service->listings, listings);
    EXPECT_EQ(restored.selectedVoiceText(), "trk/tr");
    defaults->setString("selectedSpeechVoiceID", "gone/voice");
    // "gone/voice" is not among the installed voices, so the model reports no choice, but the
    // stored id stays as it was.
    EXPECT_EQ(TessalVoiceModel({service, defaults, sleeper}).selectedVoiceID(), "");
    EXPECT_EQ(defaults->stringForKey("selectedSpeechVoiceID"), "gone/voice");  // not rewritten
}

TEST_F(VoiceModel, AStoredVoiceNotCheckedYetIsSpokenWithAsItIs) {
    defaults->setString("selectedSpeechVoiceID", "trk/tr");
    // The fixture's model was built before the id was stored, so a new one takes its place. It has
    // no conversation, and a preview needs none.
    model = std::make_unique<TessalVoiceModel>(TessalVoiceModel::Collaborators{service, defaults, sleeper});
    model->previewVoice();
    ASSERT_EQ(service->spoken.size(), 1u);
    EXPECT_EQ(service->spoken[0].second, "trk/tr");
}

}  // namespace
}  // namespace tessal::test
