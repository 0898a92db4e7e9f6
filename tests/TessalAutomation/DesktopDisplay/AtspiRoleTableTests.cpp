/*
 * Checks the table that turns AT-SPI role names into AX role words, and the choice of the action
 * that counts as a press. One table runs through role() with the parent's role, the multi-line
 * state and the xml-roles text; the remaining checks cover subroles and action indexes.
 */
#include <gtest/gtest.h>

#include "TessalAutomation/DesktopDisplay/AtspiRoleTable.h"

namespace tessal {
namespace {

struct RoleCase {
    std::string role;
    std::string parentRole;
    bool multiLine;
    std::string xmlRoles;
    std::string expected;
};

TEST(AtspiRoleTableTest, MapsRolesAndStatesOntoAccessibilityWords) {
    // Several rows differ in a single input to show what decides: "text" turns on the multi-line
    // state, "menu" and "menu item" on the parent, and "entry" on the searchbox xml role. An empty
    // role stays empty.
    const std::vector<RoleCase> cases{
        {"push button", "panel", false, "", "AXButton"},
        {"push-button", "", false, "", "AXButton"},
        {"entry", "", false, "", "AXTextField"},
        {"text", "", false, "", "AXTextField"},
        {"text", "", true, "", "AXTextArea"},
        {"password text", "", false, "", "AXTextField"},
        {"combo box", "", false, "", "AXComboBox"},
        {"link", "", false, "", "AXLink"},
        {"menu bar", "frame", false, "", "AXMenuBar"},
        {"menu item", "menu bar", false, "", "AXMenuBarItem"},
        {"menu", "menu bar", false, "", "AXMenuBarItem"},
        {"menu item", "menu", false, "", "AXMenuItem"},
        {"menu", "menu item", false, "", "AXMenu"},
        {"popup menu", "", false, "", "AXMenu"},
        {"entry", "", false, "searchbox", "AXSearchField"},
        {"frame", "application", false, "", "AXWindow"},
        {"dialog", "application", false, "", "AXWindow"},
        {"page tab list", "", false, "", "AXTabGroup"},
        {"tree table", "", false, "", "AXTreeTable"},
        {"", "", false, "", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(AtspiRoleTable::role({row.role, row.parentRole, row.multiLine, row.xmlRoles}), row.expected)
            << row.role << " under " << row.parentRole;
    }
    // A password field has the same role as a plain entry, so the subrole is the one thing here
    // that sets it apart.
    EXPECT_EQ(AtspiRoleTable::subrole("password text"), "AXSecureTextField");
    EXPECT_EQ(AtspiRoleTable::subrole("entry"), "");
}

TEST(AtspiRoleTableTest, PressIsClickOrPressNeverActivate) {
    using Names = std::vector<std::string>;
    // The result is a position in the given list, or -1 when nothing in it counts as a press. Here
    // "SetFocus" is passed over, which gives 1.
    EXPECT_EQ(AtspiRoleTable::pressActionIndex(Names{"SetFocus", "Press"}, "AXButton"), 1);
    EXPECT_EQ(AtspiRoleTable::pressActionIndex(Names{"click"}, "AXButton"), 0);
    EXPECT_EQ(AtspiRoleTable::pressActionIndex(Names{"activate"}, "AXTextField"), -1);
    // On a menu bar item ShowMenu is taken ahead of Press, but on a menu item ShowMenu alone is no
    // press.
    EXPECT_EQ(AtspiRoleTable::pressActionIndex(Names{"Press", "ShowMenu"}, "AXMenuBarItem"), 1);
    EXPECT_EQ(AtspiRoleTable::pressActionIndex(Names{"ShowMenu"}, "AXMenuItem"), -1);
    EXPECT_FALSE(AtspiRoleTable::pressesElement({}, "AXButton"));
}

}  // namespace
}  // namespace tessal
