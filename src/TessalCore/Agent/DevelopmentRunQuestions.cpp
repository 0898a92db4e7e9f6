// The request_user_input tool of a run: the questions go to the application's handler,
// the run waits for the answers (cancellation ends the wait at once), and the checked
// answers become the call's reply, saved user guidance and a clarification message
// that follows the batch.

#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Agent/TessalUserInputGate.h"
#include "TessalCore/Agent/TessalUserInputTool.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStateError.h"

namespace tessal {
namespace {

constexpr std::string_view kGuidanceFull = "The task's saved user guidance exceeds its bounded storage allowance.";

}  // namespace

DevelopmentToolAnswer DevelopmentRun::requestUserInput(const DevelopmentToolCall& call) {
    const TessalUserInputRequest request = TessalUserInputTool::decode(call);
    const DevelopmentAgent::RequestUserInput& handler = agent.requestUserInput();
    if (!handler) throw DevelopmentAgentError::invalidTool("Interactive questions are unavailable in this run.");
    // The answers are saved as one more guidance entry; when none fits, the user is not
    // asked at all rather than having the answers dropped afterwards.
    if (task().progress.context.guidance.size() >= TessalDevelopmentTaskLimits::maximumGuidanceEntries)
        throw TessalDevelopmentTaskStateError(std::string(kGuidanceFull));

    emit(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, "Waiting for your answer", call.name()));
    const TessalUserInputResponse response = TessalUserInputGate::askUser(request, handler, task::currentStopToken());

    const std::string answers = json::writeCompact(json::encode(response));
    const std::string context = TessalUserInputTool::answerContext(request, response);
    task().recordGuidance(context);
    saveProgress();
    runControl.appliedGuidance();
    const std::string reply = DevelopmentToolReply::toolResponse(true, answers, kDevelopmentReplyBytes);
    answerMessages.emplace_back("user", context);
    return {reply, std::nullopt, std::string("Your answer was received")};
}

}  // namespace tessal
