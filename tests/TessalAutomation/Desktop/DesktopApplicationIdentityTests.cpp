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

}  // namespace
}  // namespace tessal
