#pragma once

// What a performed file operation did (its identifier, kind, impact and, for a Trash,
// where the item went), and the phases an operation's journal record goes through.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Development/FileOperations/TessalProjectFileOperationImpact.h"
#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

enum class TessalProjectFileOperationPhase { started, succeeded, uncertain, notPerformed };

std::string_view toRaw(TessalProjectFileOperationPhase phase);
std::optional<TessalProjectFileOperationPhase> phaseFromRaw(std::string_view raw);

struct TessalProjectFileOperationResult {
    Uuid id;
    TessalProjectFileOperationKind kind = TessalProjectFileOperationKind::move;
    TessalProjectFileOperationImpact impact;
    // For a Trash, the item's location in the Trash as a file URL, when known.
    std::optional<std::string> recoveryURL;

    const TessalProjectFileOperationPaths& paths() const { return impact.paths; }
    const std::vector<std::string>& affectedFilePaths() const { return impact.affectedFilePaths; }
    const std::string& sourcePath() const { return impact.paths.sourcePath; }
    const std::optional<std::string>& destinationPath() const { return impact.paths.destinationPath; }

    bool operator==(const TessalProjectFileOperationResult&) const = default;
};

// The outcome of an operation as a later run reads it back.
struct TessalProjectFileOperationRecovery {
    TessalProjectFileOperationDisposition disposition = TessalProjectFileOperationDisposition::uncertain;
    std::optional<TessalProjectFileOperationResult> result;
    Date recordedAt;                              // the most distant past when there is no record
    std::optional<std::string> preservedItemURL;  // file URL of an item kept in private staging

    // 0001-01-01T00:00:00Z.
    static Date distantPast();
};

void to_json(Json& json, const TessalProjectFileOperationPhase& phase);
void from_json(const Json& json, TessalProjectFileOperationPhase& phase);
void to_json(Json& json, const TessalProjectFileOperationResult& result);
void from_json(const Json& json, TessalProjectFileOperationResult& result);

// A URL member: any URL text is accepted, anything else fails the read.
std::optional<std::string> optionalURL(const Json& object, std::string_view key);

}  // namespace tessal
