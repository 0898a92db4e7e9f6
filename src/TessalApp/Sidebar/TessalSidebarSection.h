#pragma once

// The four sections of the sidebar list, in the order the list shows them, and their
// header titles in the interface language.

#include <string>
#include <string_view>

namespace tessal {

enum class TessalSidebarSection { pinned, folders, projects, chats };

// "Pinned", "Folders", "Projects", "Chats" in the interface language.
std::string sidebarSectionTitle(TessalSidebarSection section);
// "pinned", "folders", "projects", "chats": the section's part of its entry id.
std::string_view sidebarSectionName(TessalSidebarSection section);

}  // namespace tessal
