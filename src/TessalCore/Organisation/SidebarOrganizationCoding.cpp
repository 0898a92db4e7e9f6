// The JSON document of an organisation: eleven members, sets read into sets, and
// validation as the last step of reading.

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {
namespace {

// Keeps the container's order: registration order for the conversation vector, ascending Uuid
// order for a std::set, so equal sets are written alike however they were filled.
Json uuidArray(const auto& ids) {
    Json array = Json::array();
    for (const auto& id : ids) array.push_back(id.text());
    return array;
}

// Repeated ids stay in the returned vector. The archive and the expanded folders lose them when
// they are inserted into a set, whereas conversationIDs_ still holds them when validate() runs.
std::vector<Uuid> readUuids(const Json& object, std::string_view key) {
    const Json& array = json::requireArray(json::requiredValue(object, key), key);
    std::vector<Uuid> ids;
    ids.reserve(array.size());
    for (std::size_t index = 0; index < array.size(); ++index)
        ids.push_back(json::asUuid(array[index], json::indexPath(key, index)));
    return ids;
}

// Absent or null reads as empty.
template <class T>
std::vector<T> optionalArray(const Json& object, std::string_view key) {
    const Json* value = json::optionalValue(object, key);
    return value == nullptr ? std::vector<T>{} : json::decodeArray<T>(*value, key);
}

}  // namespace

void to_json(Json& json, const SidebarOrganization& organization) {
    Json placements = Json::array();
    // Each record is put together by hand, with the item nested through its own to_json: a placed
    // chat has a folderID text and an item of the form {"conversation":{"_0":"..."}}.
    for (const auto& placement : organization.placements_) {
        Json record = Json::object();
        record["folderID"] = placement.folderID.text();
        record["item"] = placement.item;
        placements.push_back(std::move(record));
    }
    // Every member is written even when empty, including archivedConversationIDs, projectNames and
    // projectSources, which the reader below lets a document leave out.
    json = Json::object();
    json["version"] = organization.version_;
    json["folders"] = organization.folders_;
    json["allProjects"] = organization.allProjects_;
    json["conversationIDs"] = uuidArray(organization.conversationIDs_);
    json["archivedConversationIDs"] = uuidArray(organization.archivedConversationIDs_);
    json["pinnedItems"] = organization.pinnedItems_;
    json["projectNames"] = organization.projectNames_;
    json["projectSources"] = organization.projectSources_;
    json["placements"] = std::move(placements);
    json["expandedFolders"] = uuidArray(organization.expandedFolders_);
    json["expandedProjects"] = organization.expandedProjects_.values();
}

void from_json(const Json& json, SidebarOrganization& organization) {
    json::requireObject(json);
    // Everything is read into this local record, and the caller's value is assigned only after
    // validate() has returned. A throw at any point before that leaves the caller's value as it
    // was.
    SidebarOrganization read;
    read.version_ = json::requiredInt(json, "version");
    read.folders_ = json::decodeArray<SidebarFolder>(json::requiredValue(json, "folders"), "folders");
    read.allProjects_ = json::asStringArray(json::requiredValue(json, "allProjects"), "allProjects");
    read.conversationIDs_ = readUuids(json, "conversationIDs");
    // An absent or null archive stays empty. The test has to come first because readUuids() treats
    // its member as required.
    if (json::optionalValue(json, "archivedConversationIDs") != nullptr) {
        auto archived = readUuids(json, "archivedConversationIDs");
        read.archivedConversationIDs_.insert(archived.begin(), archived.end());
    }
    read.pinnedItems_ = json::decodeArray<SidebarItem>(json::requiredValue(json, "pinnedItems"), "pinnedItems");
    read.projectNames_ = optionalArray<TessalSidebarProjectName>(json, "projectNames");
    read.projectSources_ = optionalArray<TessalSidebarProjectSources>(json, "projectSources");
    const Json& placements = json::requireArray(json::requiredValue(json, "placements"), "placements");
    for (std::size_t index = 0; index < placements.size(); ++index) {
        json::insideElement("placements", index, [&] {
            const Json& record = json::requireObject(placements[index]);
            Uuid folderID = json::requiredUuid(record, "folderID");
            SidebarItem item = json::requiredMember<SidebarItem>(record, "item");
            // The item goes in as read, without normalized() or registration, so validate() is the
            // only step that can object to its path or its folder.
            read.placements_.push_back(SidebarOrganization::Placement{std::move(item), folderID});
        });
    }
    auto expandedFolders = readUuids(json, "expandedFolders");
    read.expandedFolders_.insert(expandedFolders.begin(), expandedFolders.end());
    for (const auto& path : json::asStringArray(json::requiredValue(json, "expandedProjects"), "expandedProjects")) {
        read.expandedProjects_.insert(path);
    }
    // Just the organisation's own error is translated into a decoding failure. Other exceptions
    // pass through unchanged, and either way the assignment at the end is skipped.
    try {
        read.validate();
    } catch (const SidebarOrganizationError& error) {
        throw DecodingError("", error.message());
    }
    organization = std::move(read);
}

}  // namespace tessal
