#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessal {

// The stage of a model download or import.
enum class TessalModelPullPhase {
    findingModelFiles,
    downloadingModelFiles,
    checkingFiles,
    finishingSetup,
    modelFilesReady,
    downloadingGGUF,
    verifyingGGUF,
    importingModelWeights,
};

// Progress of a download or import as shown to the user.
struct ModelPullProgress {
    std::string status;
    std::optional<std::int64_t> completed;
    std::optional<std::int64_t> total;
    std::optional<TessalModelPullPhase> phase;

    // completed / total clamped to 0...1, when both are known and total > 0.
    std::optional<double> fraction() const;

    // The phase does not take part.
    bool operator==(const ModelPullProgress& other) const {
        return status == other.status && completed == other.completed && total == other.total;
    }
};

}  // namespace tessal
