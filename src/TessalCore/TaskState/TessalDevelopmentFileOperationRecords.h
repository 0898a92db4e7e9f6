#pragma once

// What a saved task knows of one reviewed move, rename or Trash: the intent written
// before the operation runs (with the tool call behind it and what became of it) and
// the evidence written once it completed, with the rules both must pass.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Development/FileOperations/TessalProjectFileOperationImpact.h"
#include "Development/FileOperations/TessalProjectFileOperationRequest.h"
#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// The tool call behind a saved action: its name and the call key of its arguments.
struct TessalDevelopmentIntegrationIdentity {
    std::string toolName;
    std::string argumentsHash;

    bool operator==(const TessalDevelopmentIntegrationIdentity& other) const;
};

// Coded as "pending", "notPerformed", "completed" and "declined".
enum class TessalDevelopmentFileOperationDisposition { pending, notPerformed, completed, declined };

std::string_view toRaw(TessalDevelopmentFileOperationDisposition disposition);

struct TessalDevelopmentFileOperationIntent {
    Uuid id;
    TessalDevelopmentIntegrationIdentity identity;
    TessalProjectFileOperationPaths paths;
    TessalDevelopmentFileOperationDisposition disposition = TessalDevelopmentFileOperationDisposition::pending;

    // The tool identity, then the paths as a move or Trash evidence would be checked.
    void validate() const;
    bool operator==(const TessalDevelopmentFileOperationIntent& other) const;
};

// What an evidence knows of an operation's effect: the whole impact, or (records of
// older checkpoints) only its paths.
struct TessalDevelopmentFileOperationImpact {
    std::variant<TessalProjectFileOperationImpact, TessalProjectFileOperationPaths> value;

    static TessalDevelopmentFileOperationImpact complete(TessalProjectFileOperationImpact impact) {
        return {std::move(impact)};
    }
    static TessalDevelopmentFileOperationImpact legacy(TessalProjectFileOperationPaths paths) {
        return {std::move(paths)};
    }
    bool isComplete() const { return value.index() == 0; }
    const TessalProjectFileOperationPaths& paths() const;

    bool operator==(const TessalDevelopmentFileOperationImpact& other) const;
};

struct TessalDevelopmentFileOperationEvidence {
    Uuid id;
    TessalProjectFileOperationKind kind = TessalProjectFileOperationKind::move;
    TessalDevelopmentFileOperationImpact impact;
    Date recordedAt;

    // A saved project path: a task text of at most 4096 bytes, not starting with "/" or
    // "~", without empty, "." or ".." components.
    static bool isSafePath(std::string_view path);
    // Throws TessalDevelopmentTaskStateError with the first rule that fails.
    void validate() const;
    bool operator==(const TessalDevelopmentFileOperationEvidence& other) const;
};

void to_json(Json& json, const TessalDevelopmentIntegrationIdentity& identity);
void from_json(const Json& json, TessalDevelopmentIntegrationIdentity& identity);
void to_json(Json& json, const TessalDevelopmentFileOperationIntent& intent);
void from_json(const Json& json, TessalDevelopmentFileOperationIntent& intent);
// {"id","kind","recordedAt"} with "impact" (complete) or "paths" (legacy); on reading
// "impact" wins when both are there.
void to_json(Json& json, const TessalDevelopmentFileOperationEvidence& evidence);
void from_json(const Json& json, TessalDevelopmentFileOperationEvidence& evidence);

}  // namespace tessal
