#pragma once

// The request_user_input tool apart from the run: a model's call turned into a request
// of one to three questions, the user's answers checked against that request, and the
// text that hands the answers back to the model.

#include <string>
#include <string_view>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Agent/TessalUserInputRequest.h"
#include "TessalCore/Agent/TessalUserInputResponse.h"

namespace tessal {

struct TessalUserInputTool {
    static constexpr std::string_view name = TessalUserInputToolName::value;

    static constexpr std::string_view invalidRequestMessage =
        "Ask one to three questions with unique IDs and either no options or two to three choices.";
    static constexpr std::string_view invalidAnswerMessage = "The answer does not match the pending questions.";
    static constexpr std::string_view answerContextIntroduction =
        "The user answered the requested clarifications (JSON conversation data):";

    // A new request with a new id and the questions in call order, texts kept untrimmed.
    // Throws DevelopmentAgentError::invalidTool(invalidRequestMessage) for anything outside
    // the limits; nothing is shortened or repaired.
    static TessalUserInputRequest decode(const DevelopmentToolCall& call);

    // Throws DevelopmentAgentError::invalidTool(invalidAnswerMessage) unless the response
    // answers exactly the request's questions, each with a usable text.
    static void validate(const TessalUserInputResponse& response, const TessalUserInputRequest& request);

    // The introduction, a line feed and [{"question","answer"}...] in the request's order.
    static std::string answerContext(const TessalUserInputRequest& request, const TessalUserInputResponse& response);
};

}  // namespace tessal
