/*
 * Checks how a tool's output is wrapped into a compact JSON reply that fits a byte budget. An
 * output that does not fit is cut to three quarters, again and again, until the written object
 * fits, and is then marked truncated; when nothing is left to cut, a fixed reply takes its place.
 * Sizes are those of the written JSON, escapes included, so the tests derive expected lengths from
 * the bytes around an empty output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"

namespace tessal {
namespace {

using DevelopmentToolReply::toolResponse;

std::string replyOutput(const std::string& reply) { return json::parse(reply).at("output").get<std::string>(); }

TEST(DevelopmentToolReplyText, IsCompactWithItsKeysInOrder) {
    // Compared as text because parsing would hide the key order, the spacing and the escaped
    // slash.
    EXPECT_EQ(toolResponse(true, "a/b \"c\"\n", 4000), R"({"ok":true,"output":"a\/b \"c\"\n","truncated":false})");
    EXPECT_EQ(DevelopmentToolReply::overBudgetReply.size(), 73u);
}

// The bytes of the object around the output when it is marked truncated.
std::size_t truncatedFrame() { return toolResponse(true, "", 4000).size() - 1; }

TEST(DevelopmentToolReplyText, ShrinksTheOutputGeometrically) {
    // The frame is 41 bytes with "false" and 40 with "true". An exact fit is therefore 3959
    // letters; 3960 are one too many and drop to 2970.
    const std::size_t untruncatedFrame = truncatedFrame() + 1;
    std::string cyrillic;
    for (int i = 0; i < 3000; ++i) cyrillic += "Ж";
    std::string emoji;
    for (int i = 0; i < 1500; ++i) emoji += "😀";
    struct Case {
        std::string label;
        std::string output;
        std::optional<std::size_t> keptBytes;  // nullopt: only whole characters are checked
        bool truncated;
    };
    // Both multi-byte texts are 6000 bytes and are cut to 4500, then 3375. That is a multiple of
    // neither 2 nor 4, so a plain byte cut would split a character.
    const std::vector<Case> cases = {
        {"exact fit", std::string(4000 - untruncatedFrame, 'x'), 4000 - untruncatedFrame, false},
        {"one byte over", std::string(4001 - untruncatedFrame, 'x'), (4001 - untruncatedFrame) * 3 / 4, true},
        {"ten thousand letters", std::string(10000, 'l'), 3163, true},
        // Each slash is written as two bytes: 3990 → 2992 → 2244 → 1683.
        {"slashes", std::string(3990, '/'), 1683, true},
        {"cyrillic cut inside a letter", cyrillic, std::nullopt, true},
        {"emoji cut inside a character", emoji, std::nullopt, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        const std::string reply = toolResponse(true, entry.output, 4000);
        EXPECT_LE(reply.size(), 4000u);
        const Json decoded = json::parse(reply);
        EXPECT_TRUE(decoded.at("ok").get<bool>());
        EXPECT_EQ(decoded.at("truncated").get<bool>(), entry.truncated);
        const std::string output = decoded.at("output").get<std::string>();
        EXPECT_TRUE(text::isValidUtf8(output));
        // The kept output is a pure prefix, with no ellipsis or other marker added.
        EXPECT_TRUE(entry.output.starts_with(output));
        if (entry.keptBytes) {
            EXPECT_EQ(output.size(), *entry.keptBytes);
        }
    }
}

TEST(DevelopmentToolReplyText, CutsOfTenThousandLettersFollowThreeQuarters) {
    // 10000 → 7500 → 5625 → 4218 → 3163 bytes: each pass keeps ⌊3n/4⌋ of the last.
    std::vector<std::size_t> kept;
    for (std::size_t stage : {7500u, 5625u, 4218u, 3163u}) {
        // The budget fits the wanted stage exactly, so the stage before it is still too long.
        const auto budget = static_cast<std::int64_t>(stage + truncatedFrame());
        kept.push_back(replyOutput(toolResponse(true, std::string(10000, 'a'), budget)).size());
    }
    EXPECT_EQ(kept, (std::vector<std::size_t>{7500, 5625, 4218, 3163}));
}

TEST(DevelopmentToolReplyText, FallsBackWhenNothingFits) {
    // The fallback is 73 bytes and is returned even when the budget is smaller than that.
    EXPECT_EQ(toolResponse(true, "some output", 10), DevelopmentToolReply::overBudgetReply);
    EXPECT_EQ(toolResponse(true, "", 10), DevelopmentToolReply::overBudgetReply);
    // One letter needs 42 bytes and three quarters of it is nothing. The emptied frame of 40 bytes
    // would fit, yet the fallback is expected.
    EXPECT_EQ(toolResponse(true, "x", 41), DevelopmentToolReply::overBudgetReply);
}

TEST(DevelopmentToolReplyText, ReplacesBrokenUtf8SoTheReplyStaysJson) {
    const std::string reply = toolResponse(false, "caf\xE9", 4000);
    // The lone byte E9 is not valid UTF-8 and comes back as U+FFFD, three bytes long.
    EXPECT_EQ(replyOutput(reply), "caf\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tessal
