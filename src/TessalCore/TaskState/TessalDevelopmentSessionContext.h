#pragma once

// The chat and response a development run works for, with what the application knows
// about the chat: the earlier task it continues, selected skills, the summary of older
// messages, the project's instructions, the attached folders and the attached images.

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "Platform/Uuid.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"

namespace tessal {

struct TessalDevelopmentSessionGuidance {
    std::optional<std::string> skillContext;
    std::optional<std::string> conversationSummary;
    std::optional<std::string> projectInstructions;
    // The attached folders' whole <attached-folders> block, already within its own budget.
    std::optional<std::string> attachedFolders;
    std::vector<TessalImageAttachment> images;

    bool operator==(const TessalDevelopmentSessionGuidance&) const = default;
};

struct TessalDevelopmentSessionContext {
    Uuid conversationID;
    Uuid responseID;
    std::optional<TessalDevelopmentContinuationContext> continuation;
    TessalDevelopmentSessionGuidance guidance;

    bool operator==(const TessalDevelopmentSessionContext&) const = default;
};

}  // namespace tessal
