#pragma once

// An earlier task that the user asked to continue: its original goal, the responses
// that worked on it and the user's later guidance; and the test that recognises a bare
// request to continue ("continue", "devam et", "продовжуй").

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalDevelopmentContinuationContext {
    static constexpr std::string_view invalidMessage =
        "Name the original task before continuing; its verified user goal or response history is unavailable.";

    std::string originalGoal;
    std::vector<Uuid> priorResponseIDs;
    std::vector<std::string> guidance;

    // True when the whole text, apart from surrounding white space, sentence marks,
    // letter case and spacing, is one of the continuation phrases of English, Turkish
    // or Ukrainian. The text is compared in NFC.
    static bool isContinuationRequest(std::string_view text);

    // The context itself when its goal, responses and guidance are within the task
    // limits; else throws DevelopmentAgentError::invalidTool with `invalidMessage`.
    const TessalDevelopmentContinuationContext& validated() const;

    bool operator==(const TessalDevelopmentContinuationContext&) const = default;
};

}  // namespace tessal
