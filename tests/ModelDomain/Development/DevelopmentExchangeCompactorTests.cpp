/*
 * Covers how a development conversation is made to fit a byte budget, first by dropping whole
 * exchanges and then by shortening them into summaries. The builders make exchanges whose messages
 * can be recognised by their first two bytes, and limits are mostly measured from the messages
 * themselves, so a test can sit exactly on a limit or one byte below it. The compactor tests cover
 * one exchange first and then the choice between leaving exchanges alone, compacting older ones
 * and compacting all of them before the fitting step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Development/BoundedDevelopmentMessages.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TranscriptTestSupport.h"

namespace tessal {
namespace {

using test::expectContextBudget;
using test::message;

namespace Compactor = TessalDevelopmentExchangeCompactor;
using Messages = std::vector<DevelopmentMessage>;

const std::string header = std::string(Compactor::header) + "\n";

// The label serves as call id in both messages, which ties the result to its call, and also starts
// both texts. With a size of at least 1 they begin "A" and "Ar", which `firstBytes` relies on.
DevelopmentExchange toolRound(const std::string& label, std::size_t size) {
    return DevelopmentExchange(
        {DevelopmentMessage("assistant", label,
                            std::vector<DevelopmentToolCall>{DevelopmentToolCall("read_file", {}, label)}),
         DevelopmentMessage("tool", label + std::string(size, 'r'), std::nullopt, std::string("read_file"), label)});
}

DevelopmentExchange observationExchange(const std::string& tool) {
    TessalImageAttachment image(Uuid::random(), "shot.png", "image/png", std::string("\x89PNG\r\n\x1a\nxx", 10));
    return DevelopmentExchange(
        {DevelopmentMessage::observation(TessalDevelopmentImageObservation(tool, {}, std::nullopt, false), {image})});
}

// Shortens each message to a mark such as "A" for a call and "Ar" for its result, so an expected
// list shows which messages are left and in what order.
std::vector<std::string> firstBytes(const Messages& messages) {
    std::vector<std::string> result;
    for (const auto& m : messages) result.push_back(m.content.substr(0, 2));
    return result;
}

// Uses the project's own byte count for the messages, so limits derived from it stay right if the
// cost per message changes.
std::size_t bytesOf(const Messages& base, const std::vector<DevelopmentExchange>& exchanges) {
    Messages all = base;
    for (const auto& e : exchanges) all.insert(all.end(), e.messages.begin(), e.messages.end());
    return TessalDevelopmentImageContext::textMessageBytes(all);
}

// The base messages are never dropped, so with 500 bytes against a limit of 100 no choice of
// exchanges can help.
TEST(BoundedDevelopmentMessages, BaseOverTheLimitFailsAtOnce) {
    const Messages base{message("system", std::string(500, 's'))};
    expectContextBudget([&] { boundedDevelopmentMessages(base, {}, 100); });
    expectContextBudget([&] { boundedDevelopmentMessages(base, {toolRound("A", 1), toolRound("B", 1)}, 100); });
}

// The newest exchange has to stay, and a lone one is the newest. If it does not fit, the call
// fails instead of sending the base without it.
TEST(BoundedDevelopmentMessages, ASingleExchangeIsNeverDropped) {
    const Messages base{message("system", "s")};
    expectContextBudget([&] { boundedDevelopmentMessages(base, {toolRound("A", 1000)}, 500); });
    EXPECT_EQ(boundedDevelopmentMessages(base, {toolRound("A", 10)}, 500).size(), 3u);
}

// Rounds go oldest first, and a call leaves together with its result, so no result is left without
// its call. The user message B is older than C but stays.
TEST(BoundedDevelopmentMessages, DropsOldRoundsAndKeepsSteeringAndTheNewest) {
    const Messages base{message("system", "S"), message("user", "G")};
    const std::vector<DevelopmentExchange> exchanges{toolRound("A", 400), DevelopmentExchange({message("user", "B")}),
                                                     toolRound("C", 400), toolRound("D", 400)};
    const auto all = bytesOf(base, exchanges);
    EXPECT_EQ(boundedDevelopmentMessages(base, exchanges, all).size(), 9u);
    // One byte too few costs the whole of round A, leaving seven of the nine messages.
    EXPECT_EQ(firstBytes(boundedDevelopmentMessages(base, exchanges, all - 1)),
              (std::vector<std::string>{"S", "G", "B", "C", "Cr", "D", "Dr"}));
    const auto withoutA = bytesOf(base, {exchanges[1], exchanges[2], exchanges[3]});
    EXPECT_EQ(firstBytes(boundedDevelopmentMessages(base, exchanges, withoutA - 1)),
              (std::vector<std::string>{"S", "G", "B", "D", "Dr"}));
    // Only the user message and the newest round D are left beside the base. Neither may be
    // dropped, so one byte less is an error.
    const auto smallest = bytesOf(base, {exchanges[1], exchanges[3]});
    EXPECT_EQ(boundedDevelopmentMessages(base, exchanges, smallest).size(), 5u);
    expectContextBudget([&] { boundedDevelopmentMessages(base, exchanges, smallest - 1); });
}

// An observation has no tool call, yet it is dropped as the oldest exchange, unlike the user
// message in the test above.
TEST(BoundedDevelopmentMessages, ScreenshotObservationsCanBeDroppedLikeToolRounds) {
    const Messages base{message("system", "S")};
    const std::vector<DevelopmentExchange> exchanges{observationExchange("screen"), toolRound("A", 10)};
    const auto fitted = boundedDevelopmentMessages(base, exchanges, bytesOf(base, exchanges) - 1);
    EXPECT_EQ(firstBytes(fitted), (std::vector<std::string>{"S", "A", "Ar"}));
}

TEST(DevelopmentExchangeCompactor, CompactsToolResultsIntoOneReferenceMessage) {
    const std::string longResult = std::string(1199, 'x') + "\xC3\xA9" + "tail";  // é straddles byte 1200
    const DevelopmentExchange exchange(
        {DevelopmentMessage("assistant", "reading",
                            std::vector<DevelopmentToolCall>{DevelopmentToolCall("read_file", {}, std::string("1")),
                                                             DevelopmentToolCall("search", {}, std::string("2"))}),
         DevelopmentMessage("tool", "file text", std::nullopt, std::string("read_file"), std::string("1")),
         DevelopmentMessage("tool", longResult, std::nullopt, std::nullopt, std::string("2"))});
    const auto compacted = Compactor::compact(exchange);
    ASSERT_EQ(compacted.messages.size(), 1u);
    // The assistant's own text and its calls do not appear in the summary when there are tool
    // results. The second result carries no tool name, so "tool" stands in for it. Its cut falls
    // back to 1199 bytes, because keeping 1200 would split the two-byte letter.
    EXPECT_EQ(compacted.messages[0],
              DevelopmentMessage("assistant", header + "read_file recorded result: file text\ntool recorded result: " +
                                                  std::string(1199, 'x')));
}

// User messages are returned untouched, since they hold instructions. An exchange with no messages
// still becomes one message made of the header alone.
TEST(DevelopmentExchangeCompactor, LeavesUserExchangesAndShortensEverythingElse) {
    const DevelopmentExchange user({message("user", "please")});
    EXPECT_EQ(Compactor::compact(user).messages, user.messages);
    EXPECT_EQ(Compactor::compact(DevelopmentExchange()).messages, Messages{message("assistant", header)});

    // Without tool results the texts themselves are kept, each cut to 800 bytes and joined by a
    // line break.
    const DevelopmentExchange plain({message("assistant", std::string(900, 'a')), message("system", "note")});
    EXPECT_EQ(Compactor::compact(plain).messages,
              Messages{message("assistant", header + std::string(800, 'a') + "\nnote")});

    // Compacting again keeps at most 800 bytes of the previous summary.
    const auto once = Compactor::compact(toolRound("A", 1100));
    const auto twice = Compactor::compact(once);
    ASSERT_EQ(twice.messages.size(), 1u);
    // The 800 bytes begin with the earlier header, so it appears twice and takes space from the
    // older text.
    EXPECT_EQ(twice.messages[0].content, header + once.messages[0].content.substr(0, 800));
}

TEST(DevelopmentExchangeCompactor, CompactsOnlyWhenTheWorkingBudgetIsExceeded) {
    const Messages base{message("system", "S"), message("user", "G")};
    const std::vector<DevelopmentExchange> exchanges{toolRound("A", 3000), toolRound("B", 3000)};
    const auto full = bytesOf(base, exchanges);

    // A total equal to the working budget is not over it, so all six messages come back whole.
    const auto untouched = Compactor::messages(base, exchanges, false, TessalDevelopmentMessageBudget(full, full));
    EXPECT_EQ(untouched.size(), 6u);
    EXPECT_EQ(untouched[5], exchanges[1].messages[1]);

    // With the flag set, the older exchange is compacted even though everything fits, while the
    // newest stays whole: two base messages, one summary and two from round B.
    const auto forced = Compactor::messages(base, exchanges, true, TessalDevelopmentMessageBudget(full, full));
    ASSERT_EQ(forced.size(), 4u);
    EXPECT_EQ(forced[2], Compactor::compact(exchanges[0]).messages[0]);

    // Over the working budget: every exchange is compacted and fitted to the maximum.
    const std::vector<DevelopmentExchange> compacted{Compactor::compact(exchanges[0]),
                                                     Compactor::compact(exchanges[1])};
    const auto compactBytes = bytesOf(base, compacted);
    // The working budget is one byte short of the base plus round B, so compacting A alone can
    // never be enough.
    const auto working = bytesOf(base, {exchanges[1]}) - 1;
    const auto retried =
        Compactor::messages(base, exchanges, false, TessalDevelopmentMessageBudget(working, compactBytes));
    EXPECT_EQ(retried.size(), 4u);
    EXPECT_EQ(retried[3], compacted[1].messages[0]);
    // Within the maximum only when the older summary is dropped too.
    const auto dropped =
        Compactor::messages(base, exchanges, false, TessalDevelopmentMessageBudget(working, compactBytes - 1));
    // Two base messages and the newest summary are left.
    EXPECT_EQ(dropped.size(), 3u);
    // The maximum here is used up by the base, which leaves no room for the newest summary, and
    // that one may not be dropped.
    expectContextBudget([&] {
        Compactor::messages(
            base, exchanges, false,
            TessalDevelopmentMessageBudget(working, TessalDevelopmentImageContext::textMessageBytes(base)));
    });
}

// A lone round is the newest, which is normally left whole, but here it has to be compacted as
// well. Three messages are the base and one summary, and only the header is compared, so the
// length of the summary stays open.
TEST(DevelopmentExchangeCompactor, StandardBudgetRetriesWithTheLargerLimit) {
    const Messages base{message("system", "S"), message("user", "G")};
    // One round of about 22,000 bytes: over the 20,000 working bytes, compacted well within 24,000.
    const auto result =
        Compactor::messages(base, {toolRound("A", 22000)}, false, TessalDevelopmentMessageBudget::standard);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[2].content.substr(0, header.size()), header);
}

}  // namespace
}  // namespace tessal
