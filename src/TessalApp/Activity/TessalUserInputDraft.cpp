/*
 * Keeps each answer as typed and makes a response only when the whole request can be answered.
 * Edits go through setValue and reads through value; response trims and measures at the moment it
 * is asked, so the stored text keeps its spaces. responseSkippingUnanswered fills in a copy and
 * puts it through the same checks.
 */
#include "TessalApp/Activity/TessalUserInputDraft.h"

#include <algorithm>

#include "Platform/Text.h"
#include "TessalCore/Agent/TessalUserInputLimits.h"

namespace tessal {

std::string TessalUserInputDraft::value(std::string_view questionID) const {
    const auto found = std::find_if(answers.begin(), answers.end(),
                                    [questionID](const auto& answer) { return answer.questionID == questionID; });
    return found == answers.end() ? std::string() : found->value;
}

void TessalUserInputDraft::setValue(std::string value, std::string_view questionID) {
    std::erase_if(answers, [questionID](const auto& answer) { return answer.questionID == questionID; });
    answers.emplace_back(std::string(questionID), std::move(value));
}

bool TessalUserInputDraft::isTooLong(std::string_view answer) {
    return text::trimmed(answer).size() > TessalUserInputLimits::maximumAnswerBytes;
}

std::optional<TessalUserInputResponse> TessalUserInputDraft::response(const TessalUserInputRequest& request) const {
    if (request.questions.empty()) return std::nullopt;
    std::vector<TessalUserInputAnswer> result;
    result.reserve(request.questions.size());
    for (const auto& question : request.questions) {
        std::string trimmed = text::trimmed(value(question.id));
        // One blank or overlong answer refuses the whole response, so a partial one is never
        // returned.
        if (trimmed.empty() || trimmed.size() > TessalUserInputLimits::maximumAnswerBytes) return std::nullopt;
        result.emplace_back(question.id, std::move(trimmed));
    }
    return TessalUserInputResponse(request.id, std::move(result));
}

std::optional<TessalUserInputResponse> TessalUserInputDraft::responseSkippingUnanswered(
    const TessalUserInputRequest& request, const std::string& skippedAnswer) const {
    // Working on a copy leaves the user's draft as typed. An overlong answer is not blank, so it
    // is kept and the result is none.
    TessalUserInputDraft copy = *this;
    for (const auto& question : request.questions)
        if (text::isWhitespaceOrEmpty(value(question.id))) copy.setValue(skippedAnswer, question.id);
    return copy.response(request);
}

}  // namespace tessal
