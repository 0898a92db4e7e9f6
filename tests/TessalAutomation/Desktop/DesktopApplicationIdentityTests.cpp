#include <gtest/gtest.h>

#include "TessalAutomation/Desktop/DesktopApplicationIdentity.h"

namespace tessal {
namespace {

namespace identity = DesktopApplicationIdentity;

TEST(DesktopApplicationIdentityTest, LauncherEnvironmentNamesTheEntry) {
    const std::vector<std::filesystem::path> folders{"/home/u/.local/share", "/usr/share"};
    using namespace std::string_literals;
    EXPECT_EQ(identity::fromEnvironment(
                  "HOME=/home/u\0GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/kde4/kate.desktop\0"s, folders),
              "kde4-kate");
    EXPECT_EQ(identity::fromEnvironment("GIO_LAUNCHED_DESKTOP_FILE=/opt/app/org.example.Tool.desktop"s, folders),
              "org.example.Tool");
    EXPECT_EQ(identity::fromEnvironment("GIO_LAUNCHED_DESKTOP_FILE=/opt/app/tool\0"s, folders), std::nullopt);
    EXPECT_EQ(identity::fromEnvironment("PATH=/bin\0"s, folders), std::nullopt);
}

TEST(DesktopApplicationIdentityTest, AnEntryLaunchedAsAnotherProcessWasInherited) {
    const std::vector<std::filesystem::path> folders{"/usr/share"};
    using namespace std::string_literals;
    // A terminal started from an editor that was launched from its entry.
    std::string environ =
        "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/code.desktop\0"
        "GIO_LAUNCHED_DESKTOP_FILE_PID=4100\0"s;
    EXPECT_EQ(identity::fromEnvironment(environ, folders, 4100), "code");
    EXPECT_EQ(identity::fromEnvironment(environ, folders, 4321), std::nullopt);
    EXPECT_EQ(
        identity::fromEnvironment("GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/code.desktop\0"s, folders, 4321),
        "code");
}

TEST(DesktopApplicationIdentityTest, SystemdScopesAndServicesNameTheApplication) {
    struct ScopeCase {
        std::string cgroup;
        std::optional<std::string> id;
    };
    const std::vector<ScopeCase> cases{
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Builder-4242.scope\n",
         "org.gnome.Builder"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-google\\x2dchrome-99.scope\n",
         "google-chrome"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.mozilla.firefox-12.scope\n",
         "org.mozilla.firefox"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole@3f2a.service\n",
         "org.kde.konsole"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-kitty-77.scope\n", "kitty"},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"12:pids:/user.slice\n0::/system.slice/cron.service\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.cgroup);
        EXPECT_EQ(identity::fromControlGroup(item.cgroup), item.id);
    }
}

TEST(DesktopApplicationIdentityTest, WindowClassMatchesStartupClassThenID) {
    const std::map<std::string, std::string> startup{{"code", "Code"}, {"org.gnome.Builder", ""}};
    const std::vector<std::string> ids{"code", "org.gnome.Builder", "firefox-esr"};
    EXPECT_EQ(identity::fromWindowClass("code", "Code", startup, ids), "code");
    EXPECT_EQ(identity::fromWindowClass("Navigator", "firefox-esr", startup, ids), "firefox-esr");
    EXPECT_EQ(identity::fromWindowClass("gnome-builder", "Org.Gnome.Builder", startup, ids), "org.gnome.Builder");
    EXPECT_EQ(identity::fromWindowClass("", "", startup, ids), std::nullopt);
    EXPECT_EQ(identity::processID(512), "pid:512");
}

// A running program is its one entry's: gedit is org.gnome.gedit, gnome-calculator the
// calculator's entry, so that an application is listed once.
TEST(DesktopApplicationIdentityTest, CommandLineMatchesTheOneEntryThatStartsIt) {
    const std::map<std::string, std::string> executables{{"org.gnome.gedit", "gedit"},
                                                         {"org.gnome.Calculator", "gnome-calculator"},
                                                         {"zenity", ""},
                                                         {"python3.11", "python3.11"},
                                                         {"idle-python3.11", "python3.11"}};
    struct Row {
        std::string commandLine;
        std::optional<std::string> id;
    };
    const std::vector<Row> rows{
        {std::string("gedit\0--new-window\0", 20), "org.gnome.gedit"},
        {std::string("/usr/bin/gnome-calculator\0", 26), "org.gnome.Calculator"},
        {std::string("/usr/bin/python3.11\0script.py\0", 30), std::nullopt},
        {std::string("/usr/bin/zenity\0--entry\0", 24), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(identity::fromCommandLine(row.commandLine, executables), row.id) << row.commandLine;
    }
}

// A listed application is named by its entry, else by what the bus said now or before,
// else by its entry's ID or its program: an application too busy to answer the bus is
// not "App 4242" while its program's name is known.
TEST(DesktopApplicationIdentity, AListedApplicationTakesTheFirstNameItHas) {
    struct Row {
        identity::ListedNames names;
        std::string shown;
    };
    const std::vector<Row> rows{
        {{"Calculator", "gnome-calculator", "old", "org.gnome.Calculator", "gnome-calculato"}, "Calculator"},
        {{"", "desktop_target", "old", "", "desktop_target"}, "desktop_target"},
        {{"", "", "desktop_target", "", "desktop_target"}, "desktop_target"},
        {{"", "", "", "org.example.Target", "target"}, "org.example.Target"},
        {{"", "", "", "", "desktop_target"}, "desktop_target"},
        {{}, "App 4242"},
    };
    for (const auto& row : rows) EXPECT_EQ(identity::displayName(row.names, 4242), row.shown) << row.shown;
}

}  // namespace
}  // namespace tessal
