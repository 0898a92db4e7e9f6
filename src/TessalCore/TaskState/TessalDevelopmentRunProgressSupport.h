#pragma once

// What the two halves of the run progress share: how a failure becomes a checkpoint
// failure, and the identity of a tool call as saved records name it.

#include <cstddef>
#include <exception>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"

namespace tessal::run_progress {

// A checkpoint failure keeps its detail; any other error becomes one with its description.
TessalDevelopmentCheckpointFailure wrapped(const std::exception& error);
// {the call's name, its call key}; throws when the key cannot be computed.
TessalDevelopmentIntegrationIdentity identityOf(const DevelopmentToolCall& call);

// The bytes of the checkpoint `candidate` would become once `operation` completed at
// `recordedAt`, and the refusal of an operation whose outcome would not leave the
// reserve of the checkpoint's allowance free.
std::size_t preflightedBytes(const TessalPreparedProjectFileOperation& operation,
                             const TessalDevelopmentFileOperationIntent& intent, TessalDevelopmentTaskState candidate,
                             Date recordedAt);
void preflight(const TessalPreparedProjectFileOperation& operation, const TessalDevelopmentFileOperationIntent& intent,
               const TessalDevelopmentTaskState& candidate, Date recordedAt);

}  // namespace tessal::run_progress
