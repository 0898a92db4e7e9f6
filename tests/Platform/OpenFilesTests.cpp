/*
 * Checks whether any open file is found below a folder, by holding real files open and asking
 * before, during and after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Platform/OpenFiles.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

TEST(OpenFiles, SeesAFileHeldOpenBelowTheFolderUntilItCloses) {
    test::TemporaryDirectory home;
    const auto folder = home.path() / "WebTabs";
    std::filesystem::create_directories(folder / "Local Storage");
    std::filesystem::create_directories(home.path() / "WebTabs2");
    // Stays open through the whole test, so every negative answer for WebTabs also shows that
    // WebTabs2 is not mistaken for it.
    std::FILE* sibling = std::fopen((home.path() / "WebTabs2" / "Cookies").c_str(), "w");
    ASSERT_NE(sibling, nullptr);
    EXPECT_FALSE(open_files::anyUnder(folder)) << "a folder whose name only starts the same";

    std::FILE* held = std::fopen((folder / "Local Storage" / "LOG").c_str(), "w");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(open_files::anyUnder(folder));
    EXPECT_TRUE(open_files::anyUnder(folder.string() + "/"));
    // Asks about a sibling of the folder that holds the open file.
    EXPECT_FALSE(open_files::anyUnder(folder / "Cache"));
    EXPECT_FALSE(open_files::anyUnder("")) << "an empty path is below nothing";
    std::fclose(held);
    EXPECT_FALSE(open_files::anyUnder(folder));
    std::fclose(sibling);
}

}  // namespace
}  // namespace tessal
