#pragma once

#include <string>
#include <utility>

#include "ModelDomain/Providers/LocalAIError.h"
#include "Platform/Error.h"
#include "TessalModelData/Ollama/TessalOllamaReplyDiagnostic.h"

namespace tessal {

// A local development reply that was empty or cut off by the output limit, with the
// diagnostic of the failed request. Describes itself exactly as its original error.
class TessalDevelopmentReplyFailure : public Error {
public:
    TessalDevelopmentReplyFailure(LocalAIError originalError, TessalOllamaReplyDiagnostic diagnostic)
        : originalError_(std::move(originalError)), diagnostic_(std::move(diagnostic)) {}

    const LocalAIError& originalError() const { return originalError_; }
    const TessalOllamaReplyDiagnostic& diagnostic() const { return diagnostic_; }

    std::string message() const override { return originalError_.message(); }
    std::string errorDescription() const { return originalError_.errorDescription(); }

private:
    LocalAIError originalError_;
    TessalOllamaReplyDiagnostic diagnostic_;
};

}  // namespace tessal
