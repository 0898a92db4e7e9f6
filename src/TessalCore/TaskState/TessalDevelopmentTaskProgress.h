#pragma once

// The evidence a saved development task keeps of its work: what it knows of project
// files, the verification commands it ran, the outside actions it started and how they
// ended, the user's guidance with its own decisions and summary, and (in the file
// evidence) the reviewed file operations it prepared and completed.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskFileEvidence.h"

namespace tessal {

struct TessalDevelopmentCheckResult {
    std::int32_t exitCode = 0;
    bool timedOut = false;

    bool operator==(const TessalDevelopmentCheckResult&) const = default;
};

struct TessalDevelopmentCheckProgress {
    std::string command;
    TessalDevelopmentCheckResult result;
    std::string summary;
    Date recordedAt;

    bool operator==(const TessalDevelopmentCheckProgress& other) const;
};

// Coded as "started", "succeeded" and "failed".
enum class TessalDevelopmentIntegrationStatus { started, succeeded, failed };

struct TessalDevelopmentIntegrationProgress {
    TessalDevelopmentIntegrationIdentity identity;
    TessalDevelopmentIntegrationStatus status = TessalDevelopmentIntegrationStatus::started;
    std::string summary;
    Date recordedAt;

    bool succeeded() const { return status == TessalDevelopmentIntegrationStatus::succeeded; }
    bool operator==(const TessalDevelopmentIntegrationProgress& other) const;
};

struct TessalDevelopmentTaskContext {
    std::vector<std::string> guidance;
    std::vector<std::string> decisions;
    std::string summary;

    bool operator==(const TessalDevelopmentTaskContext& other) const;
};

struct TessalDevelopmentTaskProgress {
    TessalDevelopmentTaskFileEvidence fileEvidence;
    std::vector<TessalDevelopmentCheckProgress> checks;
    std::vector<TessalDevelopmentIntegrationProgress> integrations;
    TessalDevelopmentTaskContext context;

    bool operator==(const TessalDevelopmentTaskProgress&) const = default;
};

std::string_view toRaw(TessalDevelopmentIntegrationStatus status);

// Dates as seconds since 2001. The progress object writes the file evidence's three
// lists directly, "fileOperations" and "fileOperationIntents" only when not empty.
void to_json(Json& json, const TessalDevelopmentCheckProgress& check);
void from_json(const Json& json, TessalDevelopmentCheckProgress& check);
void to_json(Json& json, const TessalDevelopmentIntegrationProgress& integration);
void from_json(const Json& json, TessalDevelopmentIntegrationProgress& integration);
void to_json(Json& json, const TessalDevelopmentTaskContext& context);
void from_json(const Json& json, TessalDevelopmentTaskContext& context);
void to_json(Json& json, const TessalDevelopmentTaskProgress& progress);
void from_json(const Json& json, TessalDevelopmentTaskProgress& progress);

}  // namespace tessal
