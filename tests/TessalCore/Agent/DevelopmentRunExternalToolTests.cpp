/*
 * Checks how an agent run handles tools supplied by the host application: when the hook is called,
 * what is recorded, what the model is told and which events are sent. A scripted provider plays
 * the model's turns in order, and an ExternalDesk stands behind the hook and counts the calls that
 * reach it. After the run, the tests compare three traces of the same call: the tool reply in a
 * later provider request, the integration record in the checkpoint, and the events. The reply to
 * the call in script step n is looked up in request n + 1, counted from zero.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using ::testing::HasSubstr;
using Provider = ScriptedDevelopmentProvider;

// The last argument marks a tool as read-only. With false, a call leaves an integration record and
// an identical call is not executed again; with true, it runs each time and leaves no such record.
const DevelopmentExternalTool kCreateIssue("tracker_create_issue", "Creates an issue in the tracker", {}, false);
const DevelopmentExternalTool kSearch("web_search", "Searches the web", {}, true);
const DevelopmentExternalTool kScreenshot("tessal_linux_screenshot", "Captures a window of the desktop", {}, true);
const DevelopmentExternalTool kCapture("tessal_linux_capture", "Captures a window and files it", {}, false);

TessalImageAttachment fixtureImage(const std::string& file, const std::string& mimeType) {
    return TessalImageAttachment(Uuid::random(), file, mimeType, readFile(fixturesDirectory() / "ocr" / file));
}
TessalImageAttachment gifImage() {
    // The explicit length of 10 is needed because the data contains zero bytes. Built from the
    // bare literal, the string would end before the first zero and hold 7 bytes.
    return TessalImageAttachment(Uuid::random(), "shot.gif", "image/gif", std::string("GIF89a\x01\x00\x01\x00", 10));
}

// The arguments are the same for every call, so two calls to one tool differ only in their id.
// That is what makes the second one count as a repeat in the tests below.
Provider::Step callOf(const DevelopmentExternalTool& tool, std::string id) {
    return Provider::toolCalls({modelCall(tool.name, R"({"query":"tessal"})", std::move(id))});
}

// The application's tools: counts the calls and answers each with the next result,
// or with what `hook` makes of the call.
class ExternalDesk {
public:
    explicit ExternalDesk(std::function<DevelopmentExternalResult(const DevelopmentToolCall&)> hook)
        : hook_(std::move(hook)) {}
    // The returned function keeps a pointer to this desk, so the desk must outlive the run that
    // uses it.
    DevelopmentRunParameters::ExecuteExternalTool handler() {
        return [this](const DevelopmentToolCall& call) {
            // Counted before the hook runs, so a call whose hook throws is included.
            ++calls;
            return hook_(call);
        };
    }
    std::atomic<int> calls{0};

private:
    std::function<DevelopmentExternalResult(const DevelopmentToolCall&)> hook_;
};

class RunExternalTools : public AgentRunTest {
protected:
    // A null desk leaves executeExternalTool unset while the tools are still offered to the model,
    // which is the disconnected case.
    DevelopmentRunParameters withTools(ExternalDesk* desk) {
        DevelopmentRunParameters run = parameters("Report the tracker state");
        run.externalTools = {kCreateIssue, kSearch, kScreenshot, kCapture};
        if (desk) run.executeExternalTool = desk->handler();
        return run;
    }
    std::vector<std::string> finishedMessages() const {
        std::vector<std::string> messages;
        for (const auto& event : events.events()) {
            if (event.kind == DevelopmentEvent::Kind::toolFinished) messages.push_back(event.message);
        }
        return messages;
    }
    // Looks only at the newest record. An empty string means either that there is no checkpoint or
    // that it holds no integration, so comparing with "" shows that nothing was recorded.
    std::string integrationStatus() const {
        const auto task = checkpoint();
        if (!task || task->progress.integrations.empty()) return "";
        return std::string(toRaw(task->progress.integrations.back().status));
    }
};

TEST_F(RunExternalTools, AReadOnlyToolRunsOnEveryCall) {
    ExternalDesk desk([](const DevelopmentToolCall&) { return DevelopmentExternalResult("Three results", false); });
    provider->script({callOf(kSearch, "s1"), callOf(kSearch, "s2"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(&desk));

    EXPECT_EQ(desk.calls, 2);
    // Request 0 leads to call s1, request 1 carries its reply and leads to s2, and request 2
    // carries the reply to s2.
    EXPECT_THAT(toolReplyIn(provider->requests()[2], "s2"), HasSubstr("Three results"));
    EXPECT_EQ(integrationStatus(), "");
    const auto decisions = checkpoint()->progress.context.decisions;
    // Both results are kept even though their text is identical; equal entries are not merged.
    EXPECT_EQ(std::count(decisions.begin(), decisions.end(), "web_search result: Three results"), 2);
    EXPECT_EQ(finishedMessages(), (std::vector<std::string>{"Integration finished", "Integration finished"}));
}

// A changing action runs once; its repeat is answered from the record.
struct RepeatCase {
    std::string label;
    bool isError = false;
    // Takes precedence over isError, because the hook throws before it builds a result.
    bool hookThrows = false;
    // Expected both in the checkpoint and inside the brackets of the repeat's reply.
    std::string status;
    bool repeatOk = false;
};

// Only the parameter interface is added here, since the base fixture already derives from the
// GoogleTest test class and must not bring it in twice.
class RunExternalRepeats : public RunExternalTools, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RunExternalRepeats, AChangingActionRunsOnce) {
    const RepeatCase& row = GetParam();
    ExternalDesk desk([&](const DevelopmentToolCall&) -> DevelopmentExternalResult {
        if (row.hookThrows) throw std::runtime_error("The tracker closed the connection.");
        return DevelopmentExternalResult("Issue 12 created", row.isError);
    });
    provider->script({callOf(kCreateIssue, "c1"), callOf(kCreateIssue, "c2"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(&desk));

    EXPECT_EQ(desk.calls, 1);
    const std::string repeat = toolReplyIn(provider->requests()[2], "c2");
    EXPECT_THAT(repeat, HasSubstr("Previously attempted (" + row.status + "); this action was not executed again. "));
    EXPECT_THAT(repeat, HasSubstr(row.repeatOk ? R"("ok":true)" : R"("ok":false)"));
    EXPECT_EQ(integrationStatus(), row.status);
    // The repeat sends no event of its own.
    EXPECT_EQ(finishedMessages().size(), 1u);
}

// In the HookThrew row no result ever arrives, so the record stays at "started". The repeat is
// still refused, with "ok":false, because the action may have taken effect before the exception.
// The labels become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Rows, RunExternalRepeats,
                         ::testing::Values(RepeatCase{"Succeeded", false, false, "succeeded", true},
                                           RepeatCase{"Failed", true, false, "failed", false},
                                           RepeatCase{"HookThrew", false, true, "started", false}),
                         [](const auto& info) { return info.param.label; });

// The line a tool shows while it runs: a short description whole, a long one cut after a
// word with an ellipsis, never in the middle of one.
TEST_F(RunExternalTools, TheStartedLineEndsAtAWord) {
    const DevelopmentExternalTool convert(
        "office_convert",
        "Convert a project DOCX, PPTX, XLSX or other supported Office file into a new PDF locally. Use relative "
        "input_path and output_path.",
        {}, false);
    ExternalDesk desk([](const DevelopmentToolCall&) { return DevelopmentExternalResult("Done", false); });
    provider->script({callOf(kSearch, "s1"), callOf(convert, "c1"), Provider::reply("Done.")});
    auto run = withTools(&desk);
    // The tool is not in the standard set, so it has to be offered to this run before the model
    // calls it.
    run.externalTools.push_back(convert);
    auto agent = makeAgent();
    agent->run(run);
    std::vector<std::string> started;
    for (const auto& event : events.events())
        if (event.kind == DevelopmentEvent::Kind::toolStarted) started.push_back(event.message);
    // The kept part of the long description, up to "Use", is 93 characters; with " relative" it
    // would be 102. The ellipsis directly follows the last whole word.
    EXPECT_EQ(started, (std::vector<std::string>{"Using Searches the web",
                                                 "Using Convert a project DOCX, PPTX, XLSX or other supported Office "
                                                 "file into a new PDF locally. Use\u2026"}));
}

// The same five images make a successful result fail in the bad image rows. Here the result is
// already an error, so they are dropped and the tool's own message reaches the model.
TEST_F(RunExternalTools, AnErrorResultIsAnsweredWithoutItsImages) {
    ExternalDesk desk([](const DevelopmentToolCall&) {
        return DevelopmentExternalResult("Window not found", true,
                                         std::vector<TessalImageAttachment>(5, fixtureImage("hello.png", "image/png")));
    });
    provider->script({callOf(kScreenshot, "i1"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(&desk));

    const auto request = provider->requests()[1];
    EXPECT_EQ(toolReplyIn(request, "i1"), R"({"ok":false,"output":"Window not found","truncated":false})");
    for (const auto& message : request.messages) EXPECT_FALSE(message.imageObservation);
    EXPECT_EQ(finishedMessages(), std::vector<std::string>{"Integration reported an error"});
}

// Images that break the rules after a good result: the call fails, the record stays "succeeded".
class RunExternalBadImages : public RunExternalTools,
                             public ::testing::WithParamInterface<std::vector<TessalImageAttachment> (*)()> {};

TEST_P(RunExternalBadImages, TheCallFailsButTheActionCountsAsDone) {
    const auto images = GetParam()();
    ExternalDesk desk([&](const DevelopmentToolCall&) { return DevelopmentExternalResult("Captured", false, images); });
    provider->script({callOf(kCapture, "i1"), callOf(kCapture, "i2"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(&desk));

    const auto requests = provider->requests();
    EXPECT_THAT(toolReplyIn(requests[1], "i1"), HasSubstr(R"("ok":false)"));
    EXPECT_EQ(finishedMessages().front(), "Tool could not complete");
    // The capture itself has happened, so the record must not follow the failed reply. If it did,
    // the model's second call could carry out the action again.
    EXPECT_EQ(integrationStatus(), "succeeded");
    EXPECT_THAT(toolReplyIn(requests[2], "i2"), HasSubstr("Previously attempted (succeeded)"));
    EXPECT_EQ(desk.calls, 1);
}

// The first row returns five copies of one PNG, which is accepted when it comes alone; the second
// returns a single GIF. The unary plus turns each lambda into the plain function pointer the
// parameter type asks for.
INSTANTIATE_TEST_SUITE_P(Rows, RunExternalBadImages,
                         ::testing::Values(
                             +[] {
                                 return std::vector<TessalImageAttachment>(5, fixtureImage("hello.png", "image/png"));
                             },
                             +[] { return std::vector<TessalImageAttachment>{gifImage()}; }));

TEST_F(RunExternalTools, AModelWithoutVisionReadsTheImagesAsText) {
    provider->chosenCapabilities = std::vector<std::string>{"tools"};
    ExternalDesk desk([](const DevelopmentToolCall&) {
        return DevelopmentExternalResult("Captured", false, {fixtureImage("hello.png", "image/png")});
    });
    provider->script({callOf(kScreenshot, "i1"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(&desk));

    const auto request = provider->requests()[1];
    EXPECT_THAT(toolReplyIn(request, "i1"), HasSubstr(R"("ok":true)"));
    // Without this flag the test would pass when no message carries an observation, as the checks
    // in the loop would never run.
    bool observed = false;
    for (const auto& message : request.messages) {
        if (!message.imageObservation) continue;
        observed = true;
        EXPECT_FALSE(message.images);
        EXPECT_THAT(message.imageObservation->textEvidence.value_or(""), HasSubstr("Hello from Tessal"));
    }
    EXPECT_TRUE(observed);
}

TEST_F(RunExternalTools, AVisionModelGetsThePixelsWithTheNextRequest) {
    ExternalDesk desk([](const DevelopmentToolCall&) {
        return DevelopmentExternalResult("Captured", false, {fixtureImage("hello.png", "image/png")});
    });
    provider->script({callOf(kScreenshot, "i1"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(&desk));

    const auto request = provider->requests()[1];
    bool observed = false;
    for (const auto& message : request.messages) {
        // The pixels must not travel in the tool reply itself; they come in a separate message
        // that carries the observation.
        if (message.role == "tool") {
            EXPECT_FALSE(message.images);
        }
        if (message.imageObservation) observed = message.images && message.images->size() == 1;
    }
    EXPECT_TRUE(observed);
}

TEST_F(RunExternalTools, AResultAfterCancellationIsSavedThenTheRunStops) {
    Gate reached;
    ExternalDesk desk([&](const DevelopmentToolCall&) {
        try {
            blockUntilCancelled(reached);
        } catch (const CancellationError&) {
        }
        return DevelopmentExternalResult("Issue 12 created", false);
    });
    provider->script({callOf(kCreateIssue, "c1")});
    auto agent = makeAgent();
    std::promise<bool> cancelled;
    Task worker([&] {
        try {
            agent->run(withTools(&desk));
            cancelled.set_value(false);
        } catch (const CancellationError&) {
            cancelled.set_value(true);
        }
    });
    // Cancelling only after the hook has been entered makes sure that the action is under way; an
    // earlier cancel could stop the run before the tool is called.
    reached.wait();
    worker.cancel();
    EXPECT_TRUE(cancelled.get_future().get());
    worker.join();

    EXPECT_EQ(integrationStatus(), "succeeded");
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    // The result is saved to the checkpoint, but the run stops before it announces the tool as
    // finished.
    EXPECT_TRUE(finishedMessages().empty());
}

TEST_F(RunExternalTools, WithoutAHookTheIntegrationIsDisconnected) {
    provider->script({callOf(kCreateIssue, "c1"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(withTools(nullptr));

    EXPECT_THAT(toolReplyIn(provider->requests()[1], "c1"), HasSubstr("This integration is disconnected."));
    // Nothing was attempted, so a changing action leaves no record here, unlike a hook that
    // throws, which leaves "started".
    EXPECT_EQ(integrationStatus(), "");
    for (const auto& event : events.events()) EXPECT_NE(event.kind, DevelopmentEvent::Kind::toolStarted);
}

}  // namespace
}  // namespace tessal::test
