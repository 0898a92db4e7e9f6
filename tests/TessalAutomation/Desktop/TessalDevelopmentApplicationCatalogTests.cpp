/*
 * Checks how desktop entry files are matched to application IDs and found in the XDG data folders.
 * DataFolders builds a home and a system tree, points the environment at them and puts the old
 * values back when it goes out of scope. Tests add entry files to either tree and compare the path
 * that a lookup returns. Because the environment belongs to the whole process, a test creates its
 * DataFolders before its first lookup.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TessalAutomation/Desktop/TessalDevelopmentApplicationCatalog.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace catalog = TessalDevelopmentApplicationCatalog;
namespace fs = std::filesystem;

// Points the XDG data folders at a private tree for the test's lifetime.
class DataFolders {
public:
    DataFolders() {
        fs::create_directories(home() / "applications");
        fs::create_directories(system() / "applications");
        remember("XDG_DATA_HOME");
        remember("XDG_DATA_DIRS");
        // HOME is not changed here, but a test may set it, and the destructor restores only what
        // was remembered.
        remember("HOME");
        setenv("XDG_DATA_HOME", home().c_str(), 1);
        // The relative first item must be dropped by the lookup, which leaves the system folder as
        // the one usable entry.
        setenv("XDG_DATA_DIRS", (std::string("relative/ignored:") + system().string()).c_str(), 1);
    }
    // Variables that had no value before are removed again: an empty value would not be the same
    // as an unset one. This body runs before folder_ is destroyed.
    ~DataFolders() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    fs::path home() const { return folder_.path() / "home"; }
    fs::path system() const { return folder_.path() / "system"; }

    // Creates the subfolders of `relative` as well, so "kde4/kate.desktop" works, and returns the
    // full path for comparison with a lookup's result.
    fs::path entry(const fs::path& root, const std::string& relative) const {
        fs::path path = root / "applications" / relative;
        fs::create_directories(path.parent_path());
        test::writeFile(path, "[Desktop Entry]\nType=Application\nName=X\nExec=true\n");
        return path;
    }

private:
    void remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        // The value is copied at once, since the pointer from getenv may no longer be valid after
        // a later setenv.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    test::TemporaryDirectory folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(TessalDevelopmentApplicationCatalogTest, ListsTheDesktopsDevelopmentApplications) {
    for (const char* id : {"org.gnome.Builder", "org.qt-project.qtcreator", "code", "codium", "org.kde.kdevelop",
                           "android-studio", "com.visualstudio.code"}) {
        EXPECT_TRUE(catalog::applicationIDs().contains(id)) << id;
    }
}

TEST(TessalDevelopmentApplicationCatalogTest, ARegisteredEntryCountsOnlyWithItsOwnID) {
    DataFolders folders;
    auto builder = folders.entry(folders.system(), "org.gnome.Builder.desktop");
    // This file exists and its content is valid, but its name yields the ID
    // org.gnome.Builder-copy, so it must not count for org.gnome.Builder.
    auto renamed = folders.entry(folders.system(), "org.gnome.Builder-copy.desktop");

    EXPECT_EQ(catalog::applicationURL("org.gnome.Builder", builder, std::nullopt), builder);
    EXPECT_EQ(catalog::applicationURL("org.gnome.Builder", renamed, std::nullopt), std::nullopt);
    // No bundle to look inside: without a registered entry there is nothing to find.
    EXPECT_EQ(catalog::applicationURL("org.gnome.Builder", std::nullopt, builder), std::nullopt);
    EXPECT_EQ(
        catalog::applicationURL("org.gnome.Builder", folders.system() / "applications/missing.desktop", std::nullopt),
        std::nullopt);
}

TEST(TessalDevelopmentApplicationCatalogTest, FindsEntriesInTheDataFoldersInOrder) {
    DataFolders folders;
    auto systemCode = folders.entry(folders.system(), "code.desktop");
    EXPECT_EQ(catalog::installedApplicationURL("code"), systemCode);
    // Added after a successful lookup: the next one must notice the new file and prefer the home
    // folder to the system folder.
    auto homeCode = folders.entry(folders.home(), "code.desktop");
    EXPECT_EQ(catalog::installedApplicationURL("code"), homeCode);

    // A subfolder becomes part of the ID, with a hyphen in place of the slash: kde4/kate.desktop
    // is kde4-kate. The lookup and desktopEntryID() must agree in both directions.
    auto nested = folders.entry(folders.system(), "kde4/kate.desktop");
    EXPECT_EQ(catalog::installedApplicationURL("kde4-kate"), nested);
    EXPECT_EQ(catalog::desktopEntryID(nested, catalog::xdgDataDirectories()), "kde4-kate");

    // Outside the catalogue the lookup is returned as it is, including none.
    EXPECT_EQ(catalog::installedApplicationURL("org.gnome.TextEditor"), std::nullopt);
    EXPECT_EQ(catalog::installedApplicationURL("../code"), std::nullopt);
    EXPECT_EQ(catalog::installedApplicationURL(""), std::nullopt);
}

TEST(TessalDevelopmentApplicationCatalogTest, DataFoldersFollowTheBaseDirectoryRules) {
    DataFolders folders;
    EXPECT_EQ(catalog::xdgDataDirectories(), (std::vector<fs::path>{folders.home(), folders.system()}));
    unsetenv("XDG_DATA_DIRS");
    // A relative XDG_DATA_HOME counts as unset, so the folder comes from HOME. With XDG_DATA_DIRS
    // removed, the two standard system folders follow in their default order.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", folders.home().c_str(), 1);
    EXPECT_EQ(catalog::xdgDataDirectories(),
              (std::vector<fs::path>{folders.home() / ".local/share", "/usr/local/share", "/usr/share"}));
}

}  // namespace
}  // namespace tessal
