#pragma once

// The one mapping from AT-SPI roles and states onto the accessibility words the
// snapshot and the actions use (AXButton, AXTextField, AXMenuBarItem, ...).

#include <string>
#include <string_view>
#include <vector>

namespace tessal::AtspiRoleTable {

// What the mapping looks at: the role's name as AT-SPI spells it ("push button",
// "password text"; dashes and underscores count as blanks), the parent's role name,
// whether the element is multi-line, and its "xml-roles" attribute.
struct RoleContext {
    std::string_view role;
    std::string_view parentRole;
    bool multiLine = false;
    std::string_view xmlRoles;
};

std::string role(const RoleContext& context);
// "AXSecureTextField" for a password field; empty otherwise.
std::string subrole(std::string_view atspiRole);
// Whether one of the element's action names presses it: "click" or "press" in any
// letter case, and "ShowMenu" on a menu-bar item. Never "activate", which in an entry
// submits.
bool pressesElement(const std::vector<std::string>& actionNames, std::string_view axRole);
// The index of the action that presses, or -1.
int pressActionIndex(const std::vector<std::string>& actionNames, std::string_view axRole);

}  // namespace tessal::AtspiRoleTable
