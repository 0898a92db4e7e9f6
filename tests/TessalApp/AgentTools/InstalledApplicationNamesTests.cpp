#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

// The names a worker read reach the main thread with the classifier's comparisons made, so
// that the session's first send does not make them.
TEST(InstalledApplicationNames, AReadOnAWorkerLeavesTheClassifiersComparisonsMade) {
    TessalDesktopApplicationNames read;
    std::thread([&read] { read = TessalInstalledApplicationNames::read(); }).join();
    const auto known = TessalInstalledApplicationNames::known();
    ASSERT_TRUE(known);
    EXPECT_EQ(known->names, read.names);
    EXPECT_TRUE(TessalAssistantRequestPolicy::isPrepared(*known));
}

// A desktop of many entries, so that each read's comparisons take a while.
void installManyEntries() {
    const auto root =
        std::filesystem::path(::testing::TempDir()) / ("tessal-many-entries-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "applications");
    for (int index = 0; index < 300; ++index) {
        std::ofstream entry(root / "applications" / ("extra-" + std::to_string(index) + ".desktop"));
        entry << "[Desktop Entry]\nType=Application\nName=Extra Tool " << index << "\nName[tr]=Ek Araç " << index
              << "\nName[uk]=Додатковий засіб " << index << "\nGenericName=Helper " << index
              << "\nKeywords=extra;helper" << index << ";\nExec=extra-tool-" << index << "\n";
    }
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("XDG_DATA_DIRS", root.c_str(), 1);
}

// The process may exit while a refresh still reads the desktop's names and makes the
// classifier's comparisons on its detached worker: nothing that worker reads is freed by
// the exit (a sanitizer would end the process with an error instead).
TEST(InstalledApplicationNamesDeathTest, AProcessExitsWhileARefreshStillMakesTheComparisons) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installManyEntries();
            static auto* reads = new std::atomic<int>{0};
            std::thread([] {
                TessalDesktopApplicationNames other;
                for (int round = 0;; ++round) {
                    // Other names between the reads, so that each read makes its comparisons anew.
                    other.names = {"Round " + std::to_string(round)};
                    TessalAssistantRequestPolicy::prepare(other);
                    TessalInstalledApplicationNames::read();
                    reads->fetch_add(1);
                }
            }).detach();
            while (reads->load() < 1) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessal
