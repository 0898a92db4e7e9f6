#pragma once

// Everything a file operation depends on, as inspected at review and again just before
// it is carried out: the source item and everything inside it, the identities of the
// source's folder and of the folder that receives it, and the volume's case rule. The
// operation goes ahead only while the two snapshots are equal.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "Development/FileOperations/TessalProjectFileEntrySnapshot.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalProjectFileSnapshot {
    // The source item first (empty relative path), then each folder's children by
    // name, depth first.
    std::vector<TessalProjectFileEntrySnapshot> entries;
    TessalProjectFileIdentity sourceParent;
    std::optional<TessalProjectFileIdentity> destinationParent;  // absent for Trash
    bool isCaseSensitive = true;

    bool operator==(const TessalProjectFileSnapshot&) const = default;
};

void to_json(Json& json, const TessalProjectFileSnapshot& snapshot);
void from_json(const Json& json, TessalProjectFileSnapshot& snapshot);

}  // namespace tessal
