/*
 * Normalises, compares and converts the source folders of a project. Reading from JSON does not
 * apply the folder rules; validate() does so by comparing a record with its normalizedFolders()
 * result.
 */
#include "TessalCore/Organisation/TessalSidebarProjectSources.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {

std::vector<std::string> TessalSidebarProjectSources::normalizedFolders(const std::vector<std::string>& folders) {
    // An empty list is refused too, so a result holds between one folder and maximumFolderCount.
    if (folders.empty() || folders.size() > maximumFolderCount) throw SidebarOrganizationError::invalidSourceFolders();
    std::vector<std::string> result;
    sidebar_text::CanonicalTextSet seen;
    for (const auto& folder : folders) {
        if (!sidebar_text::isAcceptablePath(folder)) throw SidebarOrganizationError::invalidSourceFolders();
        result.push_back(sidebar_text::standardizedPath(folder));
        // Tested after standardisation, so "/a/b" and "/a/./b" count as a repeat and the whole
        // list is refused.
        if (!seen.insert(result.back())) throw SidebarOrganizationError::invalidSourceFolders();
    }
    return result;
}

bool operator==(const TessalSidebarProjectSources& a, const TessalSidebarProjectSources& b) {
    // Order counts: the same folders in another order make a different record.
    return sidebar_text::canonicallyEqual(a.path, b.path) &&
           std::equal(a.folders.begin(), a.folders.end(), b.folders.begin(), b.folders.end(),
                      [](const std::string& x, const std::string& y) { return sidebar_text::canonicallyEqual(x, y); });
}

void to_json(Json& json, const TessalSidebarProjectSources& sources) {
    json = Json::object();
    json["path"] = sources.path;
    json["folders"] = sources.folders;
}

void from_json(const Json& json, TessalSidebarProjectSources& sources) {
    json::requireObject(json);
    // Assigned at the end, so a failed read leaves `sources` as it was.
    TessalSidebarProjectSources read;
    read.path = json::requiredString(json, "path");
    read.folders = json::asStringArray(json::requiredValue(json, "folders"), "folders");
    sources = std::move(read);
}

}  // namespace tessal
