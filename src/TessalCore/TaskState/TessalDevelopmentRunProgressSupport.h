#pragma once

// What the two halves of the run progress share: how a failure becomes a checkpoint
// failure, and the identity of a tool call as saved records name it.

#include <exception>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"

namespace tessal::run_progress {

// A checkpoint failure keeps its detail; any other error becomes one with its description.
TessalDevelopmentCheckpointFailure wrapped(const std::exception& error);
// {the call's name, its call key}; throws when the key cannot be computed.
TessalDevelopmentIntegrationIdentity identityOf(const DevelopmentToolCall& call);

}  // namespace tessal::run_progress
