/*
 * Checks how a development transcript is made to fit a request budget. Messages are grouped into
 * exchanges, and the oldest droppable ones are removed until the rest fits both the model's
 * context and a byte limit, or the call fails with a context budget error. Most limits are
 * computed from the measured transcript, and the same call is then tried at the exact value and
 * one below, so a change to any charge shows up as an off-by-one failure. Separate tests cover the
 * grouping itself and the replacement of finished tool exchanges by a short text record.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "ModelDomain/Development/TranscriptTestSupport.h"
#include "Platform/Json.h"

namespace tessal {
namespace {

using test::expectContextBudget;
using test::message;

namespace Budget = TessalDevelopmentRequestBudget;
using Messages = std::vector<DevelopmentMessage>;

TessalImageAttachment png(std::string name) {
    // The PNG signature makes the attachment pass image validation, which runs before fitting.
    return TessalImageAttachment(Uuid::random(), std::move(name), "image/png",
                                 std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, 'x'));
}

DevelopmentMessage assistantCalling(std::string content, std::vector<DevelopmentToolCall> calls) {
    return DevelopmentMessage("assistant", std::move(content), std::move(calls));
}

DevelopmentMessage toolResult(std::optional<std::string> name, std::optional<std::string> id, std::string content) {
    return DevelopmentMessage("tool", std::move(content), std::nullopt, std::move(name), std::move(id));
}

// Builds the message for a tool's captured images. The images are named by index, so the default
// single image is capture0.png.
DevelopmentMessage observationMessage(std::string tool, int images = 1) {
    std::vector<TessalImageAttachment> list;
    for (int i = 0; i < images; ++i) list.push_back(png("capture" + std::to_string(i) + ".png"));
    return DevelopmentMessage::observation(TessalDevelopmentImageObservation(std::move(tool), {}, std::nullopt, false),
                                           list);
}

// One assistant round of roughly `size` bytes with its tool result.
Messages round(const std::string& label, std::size_t size) {
    // The label serves as the call's identifier, repeated in the result so the two belong
    // together, and as the start of the content, so a test can tell which round was kept.
    return {assistantCalling(label + std::string(size, 'r'), {DevelopmentToolCall("read_file", {}, label)}),
            toolResult("read_file", label, "ok")};
}

Messages concat(std::initializer_list<Messages> parts) {
    Messages result;
    for (const auto& part : parts) result.insert(result.end(), part.begin(), part.end());
    return result;
}

std::vector<std::string> contents(const Messages& messages) {
    std::vector<std::string> result;
    // Twelve bytes are enough to tell messages apart: round A2 shows as "A2" and ten letters r.
    for (const auto& m : messages) result.push_back(m.content.substr(0, 12));
    return result;
}

// Fits with tool bytes given in the budget; the tool measure must not be needed.
Messages fit(const Messages& transcript, const TessalDevelopmentContextBudget& budget) {
    return Budget::messages(transcript, budget, [] {
        ADD_FAILURE() << "tools measured";
        return std::size_t{0};
    });
}

TEST(DevelopmentRequestBudget, NoMessageContextFailsBeforeMeasuring) {
    bool measured = false;
    // The flag is set by the measure itself. The reserved 2048 and the request overhead come off
    // the 4096 before messages get a share, and the error has to come without the messages being
    // measured at all.
    const Budget::MessageMeasure measure = [&](const Messages&) {
        measured = true;
        return std::size_t{0};
    };
    expectContextBudget([&] {
        Budget::messages(
            {message("user", "goal")}, TessalDevelopmentContextBudget(4096, 2048, 0), [] { return std::size_t{0}; },
            measure);
    });
    EXPECT_FALSE(measured);
}

TEST(DevelopmentRequestBudget, GivenToolBytesAreNotMeasuredAgain) {
    // The third budget argument gives the tool bytes, here 1000. The callback is then redundant
    // and must not run, as measuring the tools again would be wasted work.
    bool toolsMeasured = false;
    const Messages transcript{message("system", "s"), message("user", "goal")};
    const auto result = Budget::messages(transcript, TessalDevelopmentContextBudget(100000, 512, 1000), [&] {
        toolsMeasured = true;
        return std::size_t{0};
    });
    EXPECT_EQ(result, transcript);
    EXPECT_FALSE(toolsMeasured);
}

TEST(DevelopmentRequestBudget, ToolDefinitionsAreChargedByTheirCompactBytes) {
    const auto tools = DevelopmentToolDefinition::available(DevelopmentMode::agent, {});
    Json array = Json::array();
    for (const auto& tool : tools) array.push_back(Json(tool));
    // The charge is the compact size of the whole definitions array, with its brackets and commas,
    // and not a sum over single tools.
    const auto toolBytes = static_cast<long long>(json::compactByteCount(array));
    const Messages transcript{message("system", "s"), message("user", "goal")};
    const auto bytes = static_cast<long long>(Budget::encodedMessageBytes(transcript));

    // With the default rate of one token a byte, the context has to hold the tools, the reserved
    // 512, the fixed overhead and the messages. One token less fails outright, because neither the
    // system message nor the user's goal may be dropped.
    const long long exact = toolBytes + 512 + Budget::requestOverheadTokens + bytes;
    EXPECT_EQ(Budget::messages(transcript, tools, TessalDevelopmentContextBudget(exact)), transcript);
    expectContextBudget([&] { Budget::messages(transcript, tools, TessalDevelopmentContextBudget(exact - 1)); });
}

struct DropCase {
    const char* label;
    Messages transcript;
    std::size_t limit;
    std::vector<std::string> kept;  // first 12 bytes of each kept message; empty: fails
};

TEST(DevelopmentRequestBudget, DropsTheOldestDroppableExchangesFirst) {
    const auto system = message("system", "system rules");
    const auto goal = message("user", "user goal 00");
    const auto steer1 = message("user", "steering one");
    const auto steer2 = message("user", "steering two");
    // Each round is a little larger than its size argument because of JSON keys and the tool
    // result. Three rounds of 600 therefore exceed 2000 and two fit; under 1200 even two are too
    // many and only A3 remains. In the first and last cases what is too large is protected: the
    // newest assistant round, or a tool result without its assistant message.
    const DropCase cases[] = {
        {"newest assistant exchange is protected",
         {system, goal, round("A1", 3000)[0], round("A1", 3000)[1]},
         1000,
         {}},
        {"three rounds, oldest dropped",
         concat({{system, goal}, round("A1", 600), round("A2", 600), round("A3", 600)}),
         2000,
         {"system rules", "user goal 00", "A2rrrrrrrrrr", "ok", "A3rrrrrrrrrr", "ok"}},
        {"two oldest dropped",
         concat({{system, goal}, round("A1", 600), round("A2", 600), round("A3", 600)}),
         1200,
         {"system rules", "user goal 00", "A3rrrrrrrrrr", "ok"}},
        {"steering stays",
         concat({{system, goal}, round("A1", 900), {steer1}, round("A2", 900), {steer2}}),
         1500,
         {"system rules", "user goal 00", "steering one", "A2rrrrrrrrrr", "ok", "steering two"}},
        {"lone tool result and steering are never dropped",
         concat({{system, goal, toolResult("search", std::nullopt, std::string(3000, 't'))}, round("A1", 10)}),
         1000,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.kept.empty()) {
            expectContextBudget([&] { Budget::byteBoundedMessages(c.transcript, c.limit); });
            // The context of 1000000 is far too large to matter, so the byte limit in the fourth
            // argument decides alone and both entry points must agree.
            expectContextBudget(
                [&] { fit(c.transcript, TessalDevelopmentContextBudget(1000000, 512, 0, (long long)c.limit)); });
            continue;
        }
        EXPECT_EQ(contents(Budget::byteBoundedMessages(c.transcript, c.limit)), c.kept);
        EXPECT_EQ(contents(fit(c.transcript, TessalDevelopmentContextBudget(1000000, 512, 0, (long long)c.limit))),
                  c.kept);
    }
}

TEST(DevelopmentRequestBudget, OnlyTheOlderObservationExchangeCanBeDropped) {
    Messages transcript{message("system", "s"), message("user", "goal"), observationMessage("screen one"),
                        observationMessage("screen two")};
    const auto all = TessalDevelopmentImageContext::textMessageBytes(transcript);
    const auto withoutFirst =
        TessalDevelopmentImageContext::textMessageBytes({transcript[0], transcript[1], transcript[3]});
    // One byte too few removes the whole older observation and keeps the newer one. The remaining
    // three messages still fit at exactly their own size, but one byte below that the call fails,
    // since the newest observation is protected.
    const auto fitted = Budget::byteBoundedMessages(transcript, all - 1);
    ASSERT_EQ(fitted.size(), 3u);
    EXPECT_EQ(fitted[2], transcript[3]);
    EXPECT_EQ(Budget::byteBoundedMessages(transcript, withoutFirst).size(), 3u);
    expectContextBudget([&] { Budget::byteBoundedMessages(transcript, withoutFirst - 1); });
}

TEST(DevelopmentRequestBudget, ImagesAreChargedInTheContextMeasureOnly) {
    // The observation stands before both rounds, yet A1 is dropped first: the only observation is
    // also the newest one and so is protected, as is the newest round A2.
    const Messages transcript =
        concat({{message("system", "s"), observationMessage("screen")}, round("A1", 100), round("A2", 100)});
    // The images are stripped before measuring, so their charge of 4096 can be added as a separate
    // term below.
    const auto bytes = static_cast<long long>(
        Budget::encodedMessageBytes(TessalDevelopmentImageContext::messagesWithoutImages(transcript)));
    const long long overhead = 512 + Budget::requestOverheadTokens;

    // Room for the bytes and the one image.
    EXPECT_EQ(fit(transcript, TessalDevelopmentContextBudget(bytes + 4096 + overhead, 512, 0, 100000)).size(),
              transcript.size());
    // One byte short: the older round goes, the observation and the newer round stay.
    const auto fitted = fit(transcript, TessalDevelopmentContextBudget(bytes + 4096 + overhead - 1, 512, 0, 100000));
    // A round leaves as a unit, the assistant message together with its tool result, hence two
    // messages fewer.
    EXPECT_EQ(fitted.size(), transcript.size() - 2);
    EXPECT_EQ(fitted[1], transcript[1]);
    // The byte limit alone ignores images.
    EXPECT_EQ(Budget::byteBoundedMessages(transcript, static_cast<std::size_t>(bytes)).size(), transcript.size());
}

TEST(DevelopmentRequestBudget, TextIsChargedAtTheBudgetsBytesPerTokenAndImagesWhole) {
    const Messages transcript =
        concat({{message("system", "s"), observationMessage("screen")}, round("A1", 101), round("A2", 100)});
    const auto bytes = static_cast<long long>(
        Budget::encodedMessageBytes(TessalDevelopmentImageContext::messagesWithoutImages(transcript)));
    const long long toolBytes = 1001;
    const long long overhead = 512 + Budget::requestOverheadTokens;
    // Builds a budget that charges one token for two bytes. The byte limit of 100000 stays well
    // above the transcript, so only the context decides.
    auto halved = [&](long long context) {
        TessalDevelopmentContextBudget budget(context, 512, toolBytes, 100000);
        budget.bytesPerToken = 2;
        return budget;
    };
    // Odd byte counts round up: 1001 tool bytes are 501 tokens.
    const long long exact = (bytes + 1) / 2 + 4096 + 501 + overhead;
    // Text and tools are each rounded up on their own, as (n + 1) / 2, while the image keeps its
    // full 4096 tokens and is not halved.
    EXPECT_EQ(fit(transcript, halved(exact)).size(), transcript.size());
    // One token less costs the older round, its two messages going together.
    EXPECT_EQ(fit(transcript, halved(exact - 1)).size(), transcript.size() - 2);
    // The same context charged a token a byte holds not even the newest round.
    expectContextBudget([&] { fit(transcript, TessalDevelopmentContextBudget(exact, 512, toolBytes, 100000)); });
}

TEST(DevelopmentRequestBudget, MessageMeasureSeesMessagesWithoutImages) {
    const Messages transcript{message("system", "s"), observationMessage("screen")};
    // 99 is a marker: it can only become 0 if the measure really ran and found no images.
    std::size_t images = 99;
    Budget::byteBoundedMessages(transcript, 100000, [&](const Messages& measured) {
        images = TessalDevelopmentImageContext::imageCount(measured);
        EXPECT_FALSE(measured[1].imageObservation.has_value());
        return std::size_t{10};
    });
    EXPECT_EQ(images, 0u);
    // A custom measure decides as much as the text size does.
    const auto fitted = Budget::byteBoundedMessages(
        concat({{message("user", "g")}, round("A1", 1), round("A2", 1)}), 100000,
        [](const Messages& measured) { return measured.size() > 3 ? std::size_t{200000} : std::size_t{1}; });
    // All five messages measure 200000 against a limit of 100000. Dropping A1 leaves three, which
    // measure 1, so fitting stops there with the user message and A2.
    EXPECT_EQ(fitted.size(), 3u);
}

TEST(DevelopmentRequestBudget, InvalidImagesFailBeforeFitting) {
    DevelopmentMessage assistant = message("assistant", "look");
    // An assistant message may not carry images. The limit is generous, so the error comes from
    // validation and not from size.
    assistant.images = std::vector<TessalImageAttachment>{png("a.png")};
    try {
        Budget::byteBoundedMessages({assistant}, 100000);
        // Reached only if nothing was thrown; without it the test would pass silently.
        ADD_FAILURE();
    } catch (const TessalImageAttachmentError& error) {
        EXPECT_EQ(error.kind(), TessalImageAttachmentError::Kind::invalidRole);
    }
}

TEST(DevelopmentRequestBudget, ExchangesGroupToolResultsWithTheirAssistantMessage) {
    const Messages transcript{message("system", "s"),
                              toolResult("x", std::nullopt, "orphan"),
                              assistantCalling("a", {DevelopmentToolCall("x", {})}),
                              toolResult("x", std::nullopt, "r1"),
                              toolResult("y", std::nullopt, "r2"),
                              message("user", "u"),
                              toolResult("z", std::nullopt, "r3")};
    // Grouping goes by position, not by call: the result for "y" joins the assistant message
    // although only "x" was called. The user message closes that group, so the last result stands
    // alone, as does the orphan before any assistant message.
    const auto exchanges = Budget::exchanges(transcript);
    std::vector<std::size_t> sizes;
    for (const auto& e : exchanges) sizes.push_back(e.messages.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 3, 1, 1}));
}

TEST(DevelopmentRequestBudget, CompactsOnlyCompletedToolExchanges) {
    const auto callA = DevelopmentToolCall("read_file", {{"path", "a"}}, std::string("c1"));
    const auto callB = DevelopmentToolCall("search", {{"query", "b"}}, std::string("c2"));
    const auto twoCalls = assistantCalling("checking", {callA, callB});
    // Taken from the compactor's own constant, so a new wording of the header does not break the
    // expected texts.
    const std::string header = std::string(TessalDevelopmentExchangeCompactor::header) + "\n";

    struct Case {
        const char* label;
        Messages exchange;
        bool compacted;
        std::string content;
    };
    // An exchange is compacted only when every call has its own result. An identifier on the call
    // decides over the name; without one, the name is enough, even if the result carries an
    // unknown identifier. Counting results would not do: answering c1 twice gives two results for
    // two calls but leaves c2 open. The record lists results in the order they arrived, under the
    // name each result carries.
    const Case cases[] = {
        {"both answered",
         {twoCalls, toolResult("read_file", "c1", "A"), toolResult("search", "c2", "B")},
         true,
         header + "read_file recorded result: A\nsearch recorded result: B"},
        {"answered out of order",
         {twoCalls, toolResult("search", "c2", "B"), toolResult("read_file", "c1", "A")},
         true,
         header + "search recorded result: B\nread_file recorded result: A"},
        {"one result missing", {twoCalls, toolResult("read_file", "c1", "A")}, false, ""},
        {"result of a tool not called",
         {assistantCalling("x", {DevelopmentToolCall("read_file", {})}), toolResult("write_file", std::nullopt, "A")},
         false,
         ""},
        {"result without a name or identifier",
         {assistantCalling("x", {DevelopmentToolCall("read_file", {})}), toolResult(std::nullopt, std::nullopt, "A")},
         false,
         ""},
        {"identifier wins over the name",
         {assistantCalling("x", {callA}), toolResult("other_name", "c1", "A")},
         true,
         header + "other_name recorded result: A"},
        {"name matches when the call has no identifier",
         {assistantCalling("x", {DevelopmentToolCall("read_file", {})}), toolResult("read_file", "zz", "A")},
         true,
         header + "read_file recorded result: A"},
        {"same call answered twice",
         {twoCalls, toolResult("read_file", "c1", "A"), toolResult("read_file", "c1", "A")},
         false,
         ""},
        {"assistant without calls", {message("assistant", "done")}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The system message and goal in front show that compaction leaves what surrounds the
        // exchange alone.
        const Messages transcript = concat({{message("system", "s"), message("user", "goal")}, c.exchange});
        const auto result = Budget::compactingCompletedExchanges(transcript);
        if (!c.compacted) {
            // An exchange that does not qualify comes back unchanged, with no partial record.
            EXPECT_EQ(result, transcript);
            continue;
        }
        ASSERT_EQ(result.size(), 3u);
        EXPECT_EQ(result[0], transcript[0]);
        EXPECT_EQ(result[1], transcript[1]);
        // The assistant message and its results shrink to one plain assistant message. It has no
        // tool calls left, and neither the original text, such as "checking", nor the call
        // arguments appear in it.
        EXPECT_EQ(result[2], DevelopmentMessage("assistant", c.content));
    }
}

}  // namespace
}  // namespace tessal
