/*
 * Converts a file-operation snapshot to and from a JSON object with the same keys in both
 * directions.
 */
#include "Development/FileOperations/TessalProjectFileSnapshot.h"

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalProjectFileSnapshot& snapshot) {
    json::ObjectWriter out(4);
    out.add("entries", json::encodeArray(snapshot.entries));
    out.add("sourceParent", json::encode(snapshot.sourceParent));
    // Omitted, not written as null, when there is no receiving folder, as for Trash; reading
    // treats the key as optional to match.
    if (snapshot.destinationParent) out.add("destinationParent", json::encode(*snapshot.destinationParent));
    out.add("isCaseSensitive", Json(snapshot.isCaseSensitive));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileSnapshot& snapshot) {
    json::requireObject(json);
    snapshot.entries =
        json::decodeArray<TessalProjectFileEntrySnapshot>(json::requiredValue(json, "entries"), "entries");
    snapshot.sourceParent = json::requiredMember<TessalProjectFileIdentity>(json, "sourceParent");
    snapshot.destinationParent = json::optionalMember<TessalProjectFileIdentity>(json, "destinationParent");
    // A saved object without this key counts as case-sensitive, the same as the struct's default.
    snapshot.isCaseSensitive = json::optionalBool(json, "isCaseSensitive").value_or(true);
}

}  // namespace tessal
