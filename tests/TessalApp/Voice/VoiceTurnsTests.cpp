/*
 * Drives voice turns with an executor and sleeper that move only when told to, and checks how
 * dictated words reach the composer draft, when a voice start is refused, and which response a
 * cancel may stop. Tests that need a busy chat go through startResponse, which prepares and begins
 * a submission and leaves it generating, because no test body runs the executor. Tear-down then
 * stops and drains that work before the model goes.
 */
#include <gtest/gtest.h>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The application model's side of voice turns, over the traced sub-models.
class VoiceTurns : public ::testing::Test {
protected:
    // The storage root is redirected before the model is built, so that paths resolved during
    // construction already point into the temporary folder.
    void SetUp() override {
        ensureQtApplication();
        StoragePaths::overrideStorageRoot(folder / "storage");
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
    }
    // Queued work may still reach the model, so it is stopped and drained while the model lives;
    // the storage override is lifted last.
    void TearDown() override {
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }

    // A response running in a new chat of `mode`, as the send path starts one.
    void startResponse(ComposerMode mode) {
        if (mode != ComposerMode::chat) {
            const auto root = folder / "project";
            std::filesystem::create_directories(root);
            // One canonical path feeds both the workspace URL and the workspace object, so they
            // agree even if the temporary folder is reached through a link.
            const auto canonical = std::filesystem::canonical(root);
            model->workspace()->state()->setWorkspaceURL(canonical);
            model->workspace()->state()->developmentWorkspace = std::make_shared<DevelopmentWorkspace>(canonical);
        }
        model->composer()->setMode(mode);
        model->composer()->setDraft("a question");
        auto submission = model->sending()->prepareConversationSubmission();
        ASSERT_TRUE(submission);
        ASSERT_TRUE(model->sending()->beginConversationResponse(*submission));
        // Leaves the draft empty so that later checks can tell whether voice input wrote to it.
        model->composer()->setDraft("");
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(VoiceTurns, DictationJoinsTheRecordedDraftAndTheWords) {
    // One space is added only between a prefix that does not end in white space and words that are
    // not empty: "Note:" gives "Note: hello world", "Note:\n" keeps its line break, and "Note:"
    // without words gains no trailing space.
    const struct {
        const char* prefix;
        const char* text;
        const char* draft;
    } rows[] = {
        {"", "hello world", "hello world"},
        {"Note:", "hello world", "Note: hello world"},
        {"Note: ", "hello world", "Note: hello world"},
        {"Note:\n", "hello", "Note:\nhello"},
        {"Not\u00A0", "hello", "Not\u00A0hello"},  // a no-break space is white space and stays
        {"Note:", "", "Note:"},
    };
    for (const auto& row : rows) {
        // Set by hand here; validateVoiceStart records it from the draft, as the next test checks.
        model->voice()->draftPrefix = row.prefix;
        model->voiceTurns()->updateVoiceDraft(row.text);
        EXPECT_EQ(model->composer()->draft(), row.draft) << row.prefix << "|" << row.text;
    }
}

TEST_F(VoiceTurns, TheStartRulesGiveTheirSentences) {
    const std::string draftRequired = "Send or clear your draft before starting a live conversation.";
    model->composer()->setDraft("Note:");
    EXPECT_EQ(model->voiceTurns()->validateVoiceStart(true), draftRequired);
    EXPECT_EQ(model->voiceTurns()->validateVoiceStart(false), std::nullopt);  // dictation appends
    EXPECT_EQ(model->voice()->draftPrefix, "Note:");
    // A draft of white space alone counts as empty, so it does not block a live conversation.
    model->composer()->setDraft(" \n");
    EXPECT_EQ(model->voiceTurns()->validateVoiceStart(true), std::nullopt);
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
    model->composer()->setDraft("");

    startResponse(ComposerMode::chat);
    EXPECT_EQ(model->voiceTurns()->validateVoiceStart(false),
              "Finish or stop the current task before starting voice input.");
    EXPECT_FALSE(model->voiceTurns()->sendVoiceTurn("a spoken turn"));  // never while a response runs
    EXPECT_EQ(model->composer()->draft(), "");
    // If the update went through, the draft would read "kept late words".
    model->voice()->draftPrefix = "kept";
    model->voiceTurns()->updateVoiceDraft("late words");  // no dictation into a generating chat
    EXPECT_EQ(model->composer()->draft(), "");
}

TEST_F(VoiceTurns, ALockedModeRefusesALiveConversationFirst) {
    // A response is running as well, yet the answer is about the mode, so the mode is checked
    // before the busy state.
    startResponse(ComposerMode::agent);
    EXPECT_EQ(model->voiceTurns()->validateVoiceStart(true),
              "Chat and Work stay fixed after the first message. Start a new chat to choose another mode.");
}

TEST_F(VoiceTurns, CancellingWithoutAVoiceTurnStopsNothing) {
    startResponse(ComposerMode::chat);
    model->voiceTurns()->cancelVoiceTurn();
    EXPECT_TRUE(model->foregroundRun()->isGenerating());
    // A cancel stops the running response only if the voice model holds its generation ID; the
    // first cancel ran without this match and left the response alone.
    model->voice()->generationID = model->foregroundRun()->activeResponse()->generationID;
    model->voiceTurns()->cancelVoiceTurn();
    EXPECT_FALSE(model->foregroundRun()->isGenerating());
}

// The voice model asks the application's turns whether it may start: an idle chat lets it
// go on to the speech service (none here, so it fails for want of one), and a scheduled run
// refuses it as any busy start is refused.
TEST_F(VoiceTurns, TheVoiceModelStartsThroughTheApplicationsTurns) {
    const std::string busy = "Finish or stop the current task before starting voice input.";
    model->voice()->start(false);
    ASSERT_TRUE(model->voice()->errorMessage());
    EXPECT_NE(*model->voice()->errorMessage(), busy) << "an idle start got past the turns";
    auto* running = model->schedules()->runs()->runningState();
    running->setRunning(true);
    model->voice()->start(false);
    EXPECT_EQ(model->voice()->errorMessage(), busy) << "the turns follow the scheduled run";
    running->setRunning(false);
}

}  // namespace
}  // namespace tessal::test
