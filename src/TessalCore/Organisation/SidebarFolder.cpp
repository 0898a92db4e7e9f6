/*
 * Compares folders and maps them to and from JSON objects, where a missing parentID member is what
 * marks a top-level folder.
 */
#include "TessalCore/Organisation/SidebarFolder.h"

#include <nlohmann/json.hpp>

#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {

bool operator==(const SidebarFolder& a, const SidebarFolder& b) {
    return a.id == b.id && sidebar_text::canonicallyEqual(a.name, b.name) && a.parentID == b.parentID;
}

void to_json(Json& json, const SidebarFolder& folder) {
    json = Json::object();
    json["id"] = folder.id.text();
    json["name"] = folder.name;
    if (folder.parentID) json["parentID"] = folder.parentID->text();
}

void from_json(const Json& json, SidebarFolder& folder) {
    json::requireObject(json);
    // Decoded into a local first, so a member that fails to read leaves the caller's folder as it
    // was.
    SidebarFolder read;
    read.id = json::requiredUuid(json, "id");
    read.name = json::requiredString(json, "name");
    read.parentID = json::optionalUuid(json, "parentID");
    folder = std::move(read);
}

}  // namespace tessal
