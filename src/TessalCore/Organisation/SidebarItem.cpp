/*
 * Gives a sidebar item its text identifier, equality, JSON form and hash, each of which switches
 * on the kind and uses just the payload that belongs to it. Equality and hash go by canonical
 * equivalence of project paths, while id() and the JSON keep the path as stored. Two items that
 * compare equal can therefore have different identifiers.
 */
#include "TessalCore/Organisation/SidebarItem.h"

#include <nlohmann/json.hpp>

#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {

std::string SidebarItem::id() const {
    return isProject() ? "project:" + path_ : "conversation:" + conversationID_.text();
}

bool operator==(const SidebarItem& a, const SidebarItem& b) {
    if (a.kind_ != b.kind_) return false;
    return a.isProject() ? sidebar_text::canonicallyEqual(a.path_, b.path_) : a.conversationID_ == b.conversationID_;
}

void to_json(Json& json, const SidebarItem& item) {
    Json payload = Json::object();
    if (item.isProject()) {
        payload["_0"] = item.path();
    } else {
        payload["_0"] = item.conversationID().text();
    }
    json = Json::object();
    // The kind is the key of the sole member: a project at /work/app becomes
    // {"project":{"_0":"/work/app"}}.
    json[item.isProject() ? "project" : "conversation"] = std::move(payload);
}

void from_json(const Json& json, SidebarItem& item) {
    json::requireObject(json);
    const Json* project = json::optionalValue(json, "project");
    const Json* conversation = json::optionalValue(json, "conversation");
    // A member holding null still counts as present.
    const bool hasProject = json.contains("project");
    const bool hasConversation = json.contains("conversation");
    // Equal flags mean that neither or both keys are there. Exactly one must be, since its name
    // decides the kind.
    if (hasProject == hasConversation) json::fail("", "Invalid number of keys found, expected one.");
    if (hasProject) {
        if (project == nullptr) json::fail("project", "The value is missing.");
        std::string path =
            json::inside("project", [&] { return json::requiredString(json::requireObject(*project), "_0"); });
        item = SidebarItem::project(std::move(path));
    } else {
        if (conversation == nullptr) json::fail("conversation", "The value is missing.");
        Uuid id =
            json::inside("conversation", [&] { return json::requiredUuid(json::requireObject(*conversation), "_0"); });
        item = SidebarItem::conversation(id);
    }
}

}  // namespace tessal

std::size_t std::hash<tessal::SidebarItem>::operator()(const tessal::SidebarItem& item) const noexcept {
    std::size_t seed = static_cast<std::size_t>(item.kind());
    // Must stay in step with operator==: if equal paths hashed apart, an unordered container could
    // hold the same project twice.
    std::size_t payload = item.isProject() ? std::hash<std::string>()(tessal::sidebar_text::canonicalKey(item.path()))
                                           : std::hash<tessal::Uuid>()(item.conversationID());
    // For a project the seed is 0 and both shifts vanish; for a conversation it is 1 and they add
    // 64 and 0, so equal payload hashes still give different results for the two kinds.
    return seed ^ (payload + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
