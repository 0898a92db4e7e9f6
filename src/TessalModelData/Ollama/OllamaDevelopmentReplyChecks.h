#pragma once

// What the development step makes of a finished local reply that shows nothing usable:
// which of the four reply issues it has, and the transcript of the one reply repair.

#include <optional>
#include <vector>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"
#include "TessalModelData/Ollama/TessalOllamaReplyDiagnostic.h"

namespace tessal {

// The issue of a finished assistant reply without tool calls: blank content ends in
// emptyCompletion ("stop" or no reason), outputLimitBeforeResponse ("length") or
// unexpectedEmptyCompletion (any other reason); a visible answer cut by "length" is
// outputLimitBeforeAnswer. Every other reply has none.
std::optional<TessalOllamaDevelopmentReplyIssue> developmentReplyIssue(const DevelopmentStepResponse& reply);

// The fixed repair system message followed by the sent messages with their completed
// tool exchanges compacted. The same for every issue.
std::vector<DevelopmentMessage> developmentReplyRepairMessages(const std::vector<DevelopmentMessage>& sent);

}  // namespace tessal
