#pragma once

// One reviewed move, rename or Trash of a project item: the request as normalised to
// the spelling on disk, the snapshot the user saw when approving it, and when it was
// prepared; with the paths and impact derived from them.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Development/FileOperations/TessalProjectFileOperationImpact.h"
#include "Development/FileOperations/TessalProjectFileOperationRequest.h"
#include "Development/FileOperations/TessalProjectFileSnapshot.h"
#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalPreparedProjectFileOperation {
    Uuid id;
    TessalProjectFileOperationRequest request;
    TessalProjectFileSnapshot snapshot;
    Date preparedAt;

    const std::string& sourcePath() const { return request.sourcePath(); }
    std::optional<std::string> destinationPath() const { return request.paths().destinationPath; }
    TessalProjectFileOperationKind kind() const { return request.kind(); }
    bool isCaseSensitive() const { return snapshot.isCaseSensitive; }
    // For each file entry (folders left out), in snapshot order: its path under the
    // source and, when there is a destination, its path under the destination.
    std::vector<std::string> affectedFilePaths() const;
    TessalProjectFileOperationImpact impact() const;

    bool operator==(const TessalPreparedProjectFileOperation&) const = default;
};

// Dates as seconds since 2001 (the journal's encoding).
void to_json(Json& json, const TessalPreparedProjectFileOperation& operation);
void from_json(const Json& json, TessalPreparedProjectFileOperation& operation);

}  // namespace tessal
