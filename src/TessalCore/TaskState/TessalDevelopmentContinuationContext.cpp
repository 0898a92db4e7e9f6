/*
 * Recognises a bare request to continue and checks the context carried over from an earlier task.
 * The two meet in validated(), which refuses a goal that is itself only a request to continue,
 * since such a goal names no work.
 */
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"

#include <algorithm>
#include <array>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Text.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {

namespace {

// In NFC, lower case.
constexpr std::array<std::string_view, 16> kPhrases = {
    "continue",
    "please continue",
    "continue please",
    "go on",
    "resume",
    "please resume",
    "resume please",
    "contin\u0131e",
    "devam",
    "devam et",
    "devam edin",
    "l\u00fctfen devam et",
    "devam et l\u00fctfen",
    "\u043f\u0440\u043e\u0434\u043e\u0432\u0436\u0443\u0439",
    "\u043f\u0440\u043e\u0434\u043e\u0432\u0436\u0443\u0439\u0442\u0435",
    "\u043f\u0440\u043e\u0434\u043e\u0432\u0436\u0438\u0442\u0438"};

// These marks are removed only at the two ends of a request; one inside, as in "go. on", stays and
// prevents a match.
bool isSentenceMark(char32_t scalar) { return scalar == U'.' || scalar == U'!' || scalar == U'?'; }

// Brings the input into the form of the phrase table: trim, compose, strip end marks, collapse
// blanks, lower the case. "  Devam   et!! " becomes "devam et".
std::string normalizedRequest(std::string_view input) {
    std::vector<char32_t> scalars = text::scalars(text::nfc(TessalDevelopmentTaskText::trimmed(input)));
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isSentenceMark(scalars[begin])) ++begin;
    while (end > begin && isSentenceMark(scalars[end - 1])) --end;
    std::vector<char32_t> joined;
    bool pendingSpace = false;
    for (std::size_t index = begin; index < end; ++index) {
        char32_t scalar = scalars[index];
        if (text::isWhitespace(scalar) || TessalDevelopmentTaskText::isBlankScalar(scalar)) {
            // A blank run is only remembered here and written before the next visible character.
            // Leading blanks therefore vanish, and so does the one left at the end once "continue
            // !" has lost its mark.
            pendingSpace = !joined.empty();
            continue;
        }
        if (pendingSpace) joined.push_back(U' ');
        pendingSpace = false;
        joined.push_back(scalar);
    }
    // Composed again because lower-casing can leave text outside NFC, and the search compares
    // bytes.
    return text::nfc(text::lowercased(text::fromScalars(joined)));
}

}  // namespace

bool TessalDevelopmentContinuationContext::isContinuationRequest(std::string_view text) {
    const std::string request = normalizedRequest(text);
    return std::find(kPhrases.begin(), kPhrases.end(), request) != kPhrases.end();
}

// Returns a reference to this same object, so the result must not outlive the context. The stored
// goal is left untrimmed; only a trimmed copy is measured.
const TessalDevelopmentContinuationContext& TessalDevelopmentContinuationContext::validated() const {
    auto refuse = [] { throw DevelopmentAgentError::invalidTool(std::string(invalidMessage)); };
    const std::string goal = TessalDevelopmentTaskText::trimmed(originalGoal);
    if (!TessalDevelopmentTaskText::isValid(goal, TessalDevelopmentTaskLimits::maximumGoalBytes, false)) refuse();
    if (isContinuationRequest(originalGoal)) refuse();
    if (priorResponseIDs.size() > TessalDevelopmentTaskLimits::maximumContinuationResponses) refuse();
    if (guidance.size() > TessalDevelopmentTaskLimits::maximumGuidanceEntries) refuse();
    // The byte limit covers all guidance together: two entries each just over half of it are
    // refused, though either would fit alone.
    std::size_t total = 0;
    for (const auto& entry : guidance) total += entry.size();
    if (total > TessalDevelopmentTaskLimits::maximumGuidanceBytes) refuse();
    for (const auto& entry : guidance) {
        // Blank entries need their own test, as they add little or nothing to the total.
        if (TessalDevelopmentTaskText::isBlank(entry)) refuse();
        if (!TessalDevelopmentTaskText::isValid(entry, TessalDevelopmentTaskLimits::maximumGuidanceBytes, true))
            refuse();
    }
    return *this;
}

}  // namespace tessal
