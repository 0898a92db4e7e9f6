#pragma once

// How one parallel helper ended: who it was and its completion (state and summary).

#include <utility>

#include "ModelDomain/Chat/TessalSubagentCompletion.h"
#include "ModelDomain/Chat/TessalSubagentIdentity.h"

namespace tessal {

struct TessalParallelTaskResult {
    TessalSubagentIdentity identity;
    TessalSubagentCompletion completion;

    TessalParallelTaskResult() = default;
    TessalParallelTaskResult(TessalSubagentIdentity identity, TessalSubagentCompletion completion)
        : identity(std::move(identity)), completion(std::move(completion)) {}

    bool operator==(const TessalParallelTaskResult&) const = default;
};

}  // namespace tessal
