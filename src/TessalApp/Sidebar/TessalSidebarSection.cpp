/*
 * Gives each section two texts: a header title looked up in the interface language, and a fixed
 * name that stays the same in each language and so suits an id. In both switches `chats` leaves by
 * `break` to the return after it, so a value outside the enumeration also yields the chats text.
 */
#include "TessalApp/Sidebar/TessalSidebarSection.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

std::string sidebarSectionTitle(TessalSidebarSection section) {
    switch (section) {
        case TessalSidebarSection::pinned:
            return TessalAppText::string("sidebarPinned", "Pinned");
        case TessalSidebarSection::folders:
            return TessalAppText::string("sidebarFolders", "Folders");
        case TessalSidebarSection::projects:
            return TessalAppText::string("sidebarProjects", "Projects");
        case TessalSidebarSection::chats:
            break;
    }
    return TessalAppText::string("sidebarChats", "Chats");
}

std::string_view sidebarSectionName(TessalSidebarSection section) {
    switch (section) {
        case TessalSidebarSection::pinned:
            return "pinned";
        case TessalSidebarSection::folders:
            return "folders";
        case TessalSidebarSection::projects:
            return "projects";
        case TessalSidebarSection::chats:
            break;
    }
    return "chats";
}

}  // namespace tessal
