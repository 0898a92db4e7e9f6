/*
 * Converts a change to and from its JSON object; nlohmann/json finds both functions through
 * argument-dependent lookup.
 */
#include "Development/Basics/DevelopmentChange.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const DevelopmentChange& change) {
    json = Json::object();
    json["after"] = change.after;
    // Left out, not written as null, when absent, so a created file stays distinct from one that
    // was empty.
    if (change.before) json["before"] = *change.before;
    json["id"] = change.id.text();
    json["path"] = change.path;
    json["unifiedDiff"] = change.unifiedDiff;
}

void from_json(const Json& json, DevelopmentChange& change) {
    json::requireObject(json);
    auto idText = json::requiredString(json, "id");
    auto id = Uuid::parse(idText);
    if (!id) throw DecodingError("id", "not a UUID");
    // Fields are filled as they are read, so a later throw leaves the change partly assigned.
    change.id = *id;
    change.path = json::requiredString(json, "path");
    change.before = json::optionalString(json, "before");
    change.after = json::requiredString(json, "after");
    change.unifiedDiff = json::requiredString(json, "unifiedDiff");
}

}  // namespace tessal
