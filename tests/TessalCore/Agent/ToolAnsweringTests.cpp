// The completion and failure routine of one tool call, over a real task store.

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "Development/Basics/DevelopmentError.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "TessalCore/Agent/DevelopmentToolAnswering.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/TaskState/TaskStateTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Every test drives the answering routine against a real store in its own temporary folder. The
// routine works on the fixture's own round messages and run control, so a test calls it and then
// reads these members, the collected events and the saved task to see how far it got.
class ToolAnswering : public ::testing::Test {
protected:
    ToolAnswering()
        : progress(makeTask("/project"), TessalDevelopmentTaskStore(temp / "tasks", "/project")),
          answering{progress, runControl, roundMessages,
                    [this](const DevelopmentEvent& event) { events.push_back(event); }} {}

    // Reads the task back from the store rather than from `progress.state`, so a result proves
    // that a checkpoint was written. It is empty while nothing has been saved under this task's
    // id.
    std::optional<TessalDevelopmentTaskState> saved() { return progress.store.load(progress.state.id()); }

    // Declared first because members are initialised in declaration order and the store's path is
    // built from it. `answering` comes last since it is built from the members above it.
    TemporaryDirectory temp;
    TessalDevelopmentRunProgress progress;
    TessalDevelopmentRunControl runControl;
    std::vector<DevelopmentMessage> roundMessages;
    std::vector<DevelopmentEvent> events;
    DevelopmentToolAnswering answering;
};

template <class Failure>
std::exception_ptr failureOf(Failure error) {
    // The exception is stored under its static type, here the deduced `Failure`. Passing an error
    // through a base type would slice it, and the routine could no longer tell a cancellation from
    // an ordinary failure.
    return std::make_exception_ptr(std::move(error));
}

TEST_F(ToolAnswering, CompletionAppendsObservesAndAnnounces) {
    const DevelopmentToolCall call("list_files", {}, "c1");
    const std::string reply = DevelopmentToolReply::toolResponse(true, "a.txt (3 bytes)", 4000);
    answering.complete(call, reply);
    ASSERT_EQ(roundMessages.size(), 1u);
    // The call's name and id travel with the reply; a call built without an id gives a message
    // without one, as the failure cases below expect.
    EXPECT_EQ(roundMessages[0], DevelopmentMessage("tool", reply, std::nullopt, "list_files", "c1"));
    EXPECT_EQ(runControl.progressVersion, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DevelopmentEvent::Kind::toolFinished);
    EXPECT_EQ(events[0].message, "list_files finished");
    EXPECT_EQ(events[0].tool, "list_files");
    EXPECT_EQ(events[0].content, reply);
    EXPECT_EQ(events[0].path, std::nullopt);
    EXPECT_EQ(events[0].failure, std::nullopt);
}

TEST_F(ToolAnswering, AReplyThatIsNotJsonEndsTheRunWithoutAnEvent) {
    const DevelopmentToolCall call("read_file", {{"path", "a"}});
    EXPECT_THROW(answering.complete(call, "not json"), DecodingError);
    // The message is appended before the reply is decoded, so it remains although the exception
    // leaves `complete` and no event is sent.
    EXPECT_EQ(roundMessages.size(), 1u);
    EXPECT_TRUE(events.empty());
}

TEST_F(ToolAnswering, ReportsOrdinaryFailuresInFull) {
    std::string longDescription;
    // Each "e" with its combining accent takes three bytes, so the text is 1800 bytes long but
    // counts as 600 characters.
    for (int i = 0; i < 600; ++i) longDescription += "e\xCC\x81";  // 600 graphemes of two scalars
    struct Case {
        std::string label;
        std::exception_ptr error;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"workspace refusal", failureOf(DevelopmentError("The project could not be listed.")),
         "The project could not be listed."},
        {"tool refusal", failureOf(DevelopmentAgentError::invalidTool("This tool is not available.")),
         "The development tool request could not be used. This tool is not available."},
        {"600 graphemes", failureOf(DevelopmentError(longDescription)), longDescription},
        {"platform error", failureOf(std::runtime_error("disk on fire")), "disk on fire"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        // The fixture lives through all rows, so messages and events are emptied here. The saved
        // decisions keep growing, which is why only the last one is compared below.
        roundMessages.clear();
        events.clear();
        const DevelopmentToolCall call("search", {{"query", "x"}});
        answering.fail(call, entry.error);

        // The event and the decision get at most 500 graphemes, while the reply to the model is
        // built from the whole description. For the long row this cut leaves 500 of 600 graphemes,
        // or 1500 bytes.
        const std::string failureText = text::graphemePrefix(entry.description, 500);
        const std::string reply = DevelopmentToolReply::toolResponse(
            false, entry.description + " Do not bypass a refused tool or project boundary.", 4000);
        ASSERT_EQ(roundMessages.size(), 1u);
        EXPECT_EQ(roundMessages[0], DevelopmentMessage("tool", reply, std::nullopt, "search", std::nullopt));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].message, "Tool could not complete");
        EXPECT_EQ(events[0].tool, "search");
        EXPECT_EQ(events[0].content, reply);
        EXPECT_EQ(events[0].failure, failureText);
        auto onDisk = saved();
        ASSERT_TRUE(onDisk);
        ASSERT_FALSE(onDisk->progress.context.decisions.empty());
        const std::string decision = "search did not complete: " + failureText;
        // The decision has a second limit, in bytes. "search did not complete: " takes 25, so the
        // long row would need 1525; 1024 leaves room for 999, exactly 333 accented letters.
        EXPECT_EQ(onDisk->progress.context.decisions.back(), text::utf8Prefix(decision, 1024));
    }
}

// The model reads one language, English, in every sentence of a refusal; the user's
// event keeps the interface language.
TEST_F(ToolAnswering, ARefusalReachesTheModelInEnglishInEveryInterfaceLanguage) {
    for (const char* language : {"tr", "uk"}) {
        SCOPED_TRACE(language);
        auto defaults = UserDefaults::inMemory();
        defaults->setString("TessalLanguage", language);
        // Replaces the process-wide defaults, so the language holds for the failing call and for
        // the localized sentence computed after it.
        UserDefaults::setStandard(defaults);
        roundMessages.clear();
        events.clear();
        const DevelopmentToolCall call("tessal_mac_open_app", {{"app", "gedit"}});
        answering.fail(call, failureOf(DevelopmentAgentError::invalidTool("This tool is not available.")));
        const std::string localized = DevelopmentAgentError::invalidTool("This tool is not available.").message();
        // Restored before the assertions, because a failed ASSERT returns from the test at once
        // and would otherwise leave the language set for later tests. The localized text has to be
        // read before this line.
        UserDefaults::setStandard(nullptr);

        const std::string english = "The development tool request could not be used. This tool is not available.";
        // Without a translated sentence the two texts would be equal and the checks below could
        // not tell which of them went to the model and which to the user.
        ASSERT_NE(localized, english) << "the interface language has its own sentence";
        ASSERT_EQ(roundMessages.size(), 1u);
        EXPECT_EQ(roundMessages[0].content,
                  DevelopmentToolReply::toolResponse(
                      false, english + " Do not bypass a refused tool or project boundary.", 4000));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].failure, localized);
        auto onDisk = saved();
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->progress.context.decisions.back(), "tessal_mac_open_app did not complete: " + english);
    }
}

TEST_F(ToolAnswering, CancellationAndCheckpointFailuresEndTheRun) {
    const DevelopmentToolCall call("write_file", {{"path", "a"}, {"content", ""}});
    // With no stop requested, these two error types pass through `fail` unchanged instead of
    // becoming a reply to the model.
    EXPECT_THROW(answering.fail(call, failureOf(CancellationError())), CancellationError);
    EXPECT_THROW(answering.fail(call, failureOf(TessalDevelopmentCheckpointFailure("disk full"))),
                 TessalDevelopmentCheckpointFailure);
    // Once the task's stop is requested every error, a checkpoint failure included, is a
    // cancellation, and nothing is reported.
    std::stop_source stop;
    stop.request_stop();
    for (auto error : {failureOf(DevelopmentError("refused")), failureOf(TessalDevelopmentCheckpointFailure("x"))}) {
        bool cancelled = false;
        // Makes the stopped token the current one for the duration of the call. The "refused"
        // error would be reported as an ordinary failure without it.
        task::withStopToken(stop.get_token(), [&] {
            try {
                answering.fail(call, error);
            } catch (const CancellationError&) {
                cancelled = true;
            }
        });
        EXPECT_TRUE(cancelled);
    }
    // Nothing was cleared in between, so these three checks cover the four calls above together.
    EXPECT_TRUE(roundMessages.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(saved());
}

TEST_F(ToolAnswering, AFailedSaveEndsTheRunBeforeAnyReply) {
    // A file at this path keeps the store from creating its folder, so the save inside `fail`
    // fails. The checkpoint comes before the reply and the event, hence both lists stay empty and
    // the model never sees a failure that was not recorded.
    writeFile(temp / "tasks", "a regular file where the task folder goes");
    const DevelopmentToolCall call("edit_file", {});
    EXPECT_THROW(answering.fail(call, failureOf(DevelopmentError("The old text must match exactly once."))),
                 TessalDevelopmentCheckpointFailure);
    EXPECT_TRUE(roundMessages.empty());
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace tessal::test
