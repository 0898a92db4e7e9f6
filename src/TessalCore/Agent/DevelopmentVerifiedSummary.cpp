/*
 * Cleans the model's closing message and checks its claims against the last recorded verification.
 * Markup is stripped first, so the claim test and the empty test see only the remaining prose. The
 * failure line is added last and therefore also follows a replaced or default text.
 */
#include "TessalCore/Agent/DevelopmentVerifiedSummary.h"

#include <array>
#include <string_view>

#include "Platform/Immortal.h"
#include "Platform/Regex.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {
namespace {

constexpr std::array<std::string_view, 4> kTrailingMarkup{"<tool_call>", "</tool_call>", "<|im_end|>", "<|endoftext|>"};

// The subject must come before the verb with at most 48 characters between them: "Tests have all
// passed" matches, "passed the tests" does not.
constexpr std::string_view kClaimPattern =
    R"(\b(tests?|build|checks?|compilation)\b.{0,48}\b(pass(?:ed)?|success(?:ful(?:ly)?)?|succeed(?:ed)?)\b)";

bool isTrailingWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void trimTrailingWhitespace(std::string& text) {
    while (!text.empty() && isTrailingWhitespace(text.back())) text.pop_back();
}

bool claimsSuccess(const std::string& text) {
    static const auto& claim = immortal<Regex>(kClaimPattern, Regex::Options{.caseInsensitive = true});
    try {
        return claim.search(text);
    } catch (const RegexError&) {
        // A text too long to scan in time is treated as a claim: nothing unverified gets through.
        return true;
    }
}

}  // namespace

std::string developmentVerifiedSummary(const std::string& message, const std::vector<DevelopmentVerification>& checks) {
    std::string text = message;
    trimTrailingWhitespace(text);
    // Scans again after each removal because endings can be stacked:
    // "Done.</tool_call>\n<|im_end|>" loses the last marker, then the line feed, then the first
    // marker, leaving "Done.". Each removal shortens the text, so the loop ends.
    for (bool removed = true; removed;) {
        removed = false;
        for (std::string_view ending : kTrailingMarkup) {
            if (text.ends_with(ending)) {
                text.resize(text.size() - ending.size());
                trimTrailingWhitespace(text);
                removed = true;
                break;
            }
        }
    }

    const DevelopmentVerification* latest = checks.empty() ? nullptr : &checks.back();
    // Exit code 0 is not enough: a check that timed out counts as not passed, and so does having
    // no check at all.
    bool latestPassed = latest && latest->exitCode == 0 && !latest->timedOut;
    // The pattern runs only when the latest check did not pass; after a passing check the message
    // keeps its claim. The replacement text tells a failed check from a missing one.
    if (!latestPassed && claimsSuccess(text)) {
        text = latest ? TessalDevelopmentRunText::changesNeedReview() : TessalDevelopmentRunText::changesNotVerified();
    }
    if (text.empty()) text = TessalDevelopmentRunText::taskFinished();
    if (latest && !latestPassed)
        text +=
            "\n\n" + TessalDevelopmentRunText::verificationFailed(latest->command, latest->timedOut, latest->exitCode);
    return text;
}

}  // namespace tessal
