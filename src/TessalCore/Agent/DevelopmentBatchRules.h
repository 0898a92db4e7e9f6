#pragma once

// The rules that refuse tool calls which must not share a batch of one model reply:
// moves and folder switches go alone, a plan save comes first, new steering or a
// question pending stops the rest, and delegation is not mixed with other work. A rule
// answers the call itself; only the first two also report an event.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolCall.h"

namespace tessal {

struct DevelopmentBatchFacts {
    bool hasQuestion = false;
    bool hasDelegation = false;
    bool hasFolderTool = false;
    bool hasFileOperation = false;
    bool hasResume = false;
    bool hasPlanOrResume = false;
    std::size_t callCount = 0;

    static DevelopmentBatchFacts of(const std::vector<DevelopmentToolCall>& calls);

    bool operator==(const DevelopmentBatchFacts&) const = default;
};

struct DevelopmentBatchRefusal {
    enum class Rule { fileOperationAlone, folderToolAlone, planFirst, newGuidance, clarification, delegation };

    Rule rule;
    // The unsuccessful reply's output.
    std::string text;
    // Rules 1 and 2 report a `toolFinished` event with the text as failure.
    bool sendsEvent = false;

    bool operator==(const DevelopmentBatchRefusal&) const = default;
};

// The first rule that answers `name`, tried in order; nothing when the call may run.
std::optional<DevelopmentBatchRefusal> developmentBatchRefusal(const DevelopmentBatchFacts& facts,
                                                               const std::string& name, bool steeringPending,
                                                               bool answersPending);

}  // namespace tessal
