#pragma once

// The answers the user is composing for one request of the agent's questions, and the
// response they make: strictly (every question answered, 1 to 2,000 UTF-8 bytes once
// trimmed) or with the unanswered questions given a skip text. A plain value; the
// question card (TessalUserInputCard) keeps one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Agent/TessalUserInputRequest.h"
#include "TessalCore/Agent/TessalUserInputResponse.h"

namespace tessal {

struct TessalUserInputDraft {
    // One per question, in the order the questions were last edited, stored as typed.
    std::vector<TessalUserInputAnswer> answers;

    // The empty text when the question has no answer.
    std::string value(std::string_view questionID) const;
    // Replaces the question's answer and moves it to the end.
    void setValue(std::string value, std::string_view questionID);

    std::optional<TessalUserInputResponse> response(const TessalUserInputRequest& request) const;
    std::optional<TessalUserInputResponse> responseSkippingUnanswered(const TessalUserInputRequest& request,
                                                                      const std::string& skippedAnswer) const;

    // Whether a typed answer is over the limit once trimmed.
    static bool isTooLong(std::string_view answer);

    bool operator==(const TessalUserInputDraft&) const = default;
};

}  // namespace tessal
