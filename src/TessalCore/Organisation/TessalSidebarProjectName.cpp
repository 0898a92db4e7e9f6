/*
 * Compares project labels and converts them to and from JSON objects.
 */
#include "TessalCore/Organisation/TessalSidebarProjectName.h"

#include <nlohmann/json.hpp>

#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {

bool operator==(const TessalSidebarProjectName& a, const TessalSidebarProjectName& b) {
    return sidebar_text::canonicallyEqual(a.path, b.path) && sidebar_text::canonicallyEqual(a.name, b.name);
}

void to_json(Json& json, const TessalSidebarProjectName& label) {
    json = Json::object();
    json["path"] = label.path;
    json["name"] = label.name;
}

void from_json(const Json& json, TessalSidebarProjectName& label) {
    json::requireObject(json);
    // Filled apart from `label`, so an exception halfway leaves the caller's value unchanged. The
    // rules for names and paths are not applied here; validate() checks them.
    TessalSidebarProjectName read;
    read.path = json::requiredString(json, "path");
    read.name = json::requiredString(json, "name");
    label = std::move(read);
}

}  // namespace tessal
