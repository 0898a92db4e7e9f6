#pragma once

// One thing the sidebar can pin or place in a folder: a project, by the path of its
// folder, or a chat, by the identifier of its conversation.

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

class SidebarItem {
public:
    enum class Kind { project = 0, conversation = 1 };

    // A project with an empty path, for decoders to fill.
    SidebarItem() : SidebarItem(Kind::project, {}, {}) {}

    static SidebarItem project(std::string path) { return SidebarItem(Kind::project, std::move(path), {}); }
    static SidebarItem conversation(Uuid id) { return SidebarItem(Kind::conversation, {}, id); }

    Kind kind() const { return kind_; }
    bool isProject() const { return kind_ == Kind::project; }
    // The project's path as stored; empty for a conversation.
    const std::string& path() const { return path_; }
    // The conversation's identifier; all zero for a project.
    const Uuid& conversationID() const { return conversationID_; }

    // "project:" and the path unchanged, or "conversation:" and the upper-case UUID.
    std::string id() const;

    // Paths compare under canonical equivalence, letter case included.
    friend bool operator==(const SidebarItem& a, const SidebarItem& b);

private:
    SidebarItem(Kind kind, std::string path, Uuid id) : kind_(kind), path_(std::move(path)), conversationID_(id) {}

    Kind kind_;
    std::string path_;
    Uuid conversationID_;
};

void to_json(Json& json, const SidebarItem& item);
void from_json(const Json& json, SidebarItem& item);

}  // namespace tessal

template <>
struct std::hash<tessal::SidebarItem> {
    // Over the path's NFC form, so that canonically equivalent paths hash alike.
    std::size_t operator()(const tessal::SidebarItem& item) const noexcept;
};
