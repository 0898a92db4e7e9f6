#pragma once

// How a development run answers an external tool's call once the application's result
// is in: the decision note of a read-only tool, and the reply, event, tool message and
// image observation of the call. The run records the outcome and checks cancellation
// before it asks for the answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Agent/TessalToolReplyBuilder.h"
#include "TessalCore/TaskState/TessalDevelopmentToolImagePreparation.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

struct TessalExternalToolAnswer {
    static constexpr std::string_view finishedMessage = "Integration finished";
    static constexpr std::string_view errorMessage = "Integration reported an error";
    static constexpr std::string_view errorFailure = "The integration reported an error.";
    static constexpr std::string_view noteSeparator = " result: ";
    static constexpr long long maximumNoteResultBytes = 800;
    static constexpr long long maximumReplyBytes = 4000;

    // The tool reply text.
    std::string reply;
    // toolFinished, carrying the reply as its content.
    DevelopmentEvent event;
    // Role "tool": the reply, the call's name and identifier.
    DevelopmentMessage toolMessage;
    // For the round's image observations, never for the tool message.
    std::optional<DevelopmentMessage> observation;

    // What a read-only tool's result leaves in the task's decisions, whether it failed or not.
    static std::string decisionNote(const DevelopmentToolCall& call, const std::string& resultText);

    // A failed result is answered at once and its images are dropped. A good one is
    // answered after its images were observed for the model (with pixels, or with
    // recognised text when `capabilities` lack vision); that observation throws the
    // images' TessalImageAttachmentError and CancellationError.
    static TessalExternalToolAnswer answering(const DevelopmentToolCall& call, const DevelopmentExternalResult& result,
                                              TessalDevelopmentToolImagePreparation& preparation,
                                              const std::optional<std::vector<std::string>>& capabilities,
                                              const TessalToolReplyBuilder& toolResponse);
};

}  // namespace tessal
