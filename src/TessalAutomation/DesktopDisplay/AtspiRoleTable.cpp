/*
 * Turns AT-SPI role names into AX words and finds the action that presses an element. Names are
 * first brought to one spelling; role() then tries the cases that depend on context (xml-roles,
 * parent, multi-line) before the fixed table, and builds a word from the name when neither
 * applies. The press lookup expects an AX word such as role() returns, because a menu-bar item
 * prefers a different action. The table is built once and only read afterwards.
 */
#include "TessalAutomation/DesktopDisplay/AtspiRoleTable.h"

#include <map>

#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal::AtspiRoleTable {

namespace {

std::string normalised(std::string_view name) {
    std::string result = text::lowercased(name);
    for (char& c : result) {
        if (c == '-' || c == '_') {
            c = ' ';
        }
    }
    return result;
}

// "page tab list" -> "AXPageTabList", for roles without an entry of their own.
std::string camelCased(std::string_view name) {
    std::string result = "AX";
    bool upper = true;
    for (char c : name) {
        if (c == ' ') {
            upper = true;
        } else if (upper) {
            // Only a to z are raised; a digit or other character that starts a word is kept as it
            // is.
            result += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            upper = false;
        } else {
            result += c;
        }
    }
    return result;
}

// Keys have to be in the form normalised() produces, lower case with blanks: a key with a dash or
// a capital would never be found. "text" has no entry because role() settles it before looking
// here.
const std::map<std::string, std::string, std::less<>>& table() {
    static const auto& roles = immortal<std::map<std::string, std::string, std::less<>>>({
        {"push button", "AXButton"},
        {"button", "AXButton"},
        {"toggle button", "AXButton"},
        {"entry", "AXTextField"},
        {"password text", "AXTextField"},
        {"combo box", "AXComboBox"},
        {"link", "AXLink"},
        {"menu bar", "AXMenuBar"},
        {"menu item", "AXMenuItem"},
        {"check menu item", "AXMenuItem"},
        {"radio menu item", "AXMenuItem"},
        {"tearoff menu item", "AXMenuItem"},
        {"menu", "AXMenu"},
        {"popup menu", "AXMenu"},
        {"frame", "AXWindow"},
        {"dialog", "AXWindow"},
        {"window", "AXWindow"},
        {"alert", "AXWindow"},
        {"file chooser", "AXWindow"},
        {"application", "AXApplication"},
        {"label", "AXStaticText"},
        {"static", "AXStaticText"},
        {"check box", "AXCheckBox"},
        {"radio button", "AXRadioButton"},
        {"spin button", "AXIncrementor"},
        {"page tab", "AXTab"},
        {"page tab list", "AXTabGroup"},
        {"tool bar", "AXToolbar"},
        {"panel", "AXGroup"},
        {"filler", "AXGroup"},
        {"section", "AXGroup"},
        {"grouping", "AXGroup"},
        {"image", "AXImage"},
        {"icon", "AXImage"},
    });
    return roles;
}

}  // namespace

std::string role(const RoleContext& context) {
    std::string name = normalised(context.role);
    std::string parent = normalised(context.parentRole);
    // This wins over the parent and the table: an "entry" with xml-roles "textbox searchbox"
    // becomes AXSearchField, not AXTextField.
    for (const auto& xmlRole : text::split(normalised(context.xmlRoles), " ")) {
        if (xmlRole == "searchbox") {
            return "AXSearchField";
        }
    }
    // Has to precede the table: a "menu" directly under the menu bar would otherwise come back as
    // AXMenu, and pressActionIndex() would not look for its showmenu action.
    if (parent == "menu bar" && name != "menu bar") {
        return "AXMenuBarItem";
    }
    if (name == "text") {
        return context.multiLine ? "AXTextArea" : "AXTextField";
    }
    if (auto found = table().find(name); found != table().end()) {
        return found->second;
    }
    // An empty role stays empty instead of becoming a bare "AX".
    return name.empty() ? std::string() : camelCased(name);
}

std::string subrole(std::string_view atspiRole) {
    return normalised(atspiRole) == "password text" ? "AXSecureTextField" : std::string();
}

// The index counts in the caller's own list and the first match wins: {"ShowMenu", "Press"} gives
// 0 for AXMenuBarItem and 1 for AXButton.
int pressActionIndex(const std::vector<std::string>& actionNames, std::string_view axRole) {
    auto find = [&](auto accepts) {
        for (std::size_t index = 0; index < actionNames.size(); ++index) {
            if (accepts(text::lowercased(actionNames[index]))) {
                return static_cast<int>(index);
            }
        }
        return -1;
    };
    // A menu-bar item opens its menu; pressing it would run the menu's default item.
    if (axRole == "AXMenuBarItem") {
        if (int index = find([](const std::string& name) { return name == "showmenu"; }); index >= 0) {
            return index;
        }
    }
    // A menu-bar item without a showmenu action ends up here too.
    return find([](const std::string& name) { return name == "click" || name == "press"; });
}

bool pressesElement(const std::vector<std::string>& actionNames, std::string_view axRole) {
    return pressActionIndex(actionNames, axRole) >= 0;
}

}  // namespace tessal::AtspiRoleTable
