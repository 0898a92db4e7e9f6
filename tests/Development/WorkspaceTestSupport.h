#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace tessal::test {

// A project folder and a private storage root in a temporary folder.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        storageRoot = temp.path() / "storage";
        project = temp.path() / "project";
        std::filesystem::create_directories(storageRoot);
        std::filesystem::create_directories(project);
        StoragePaths::overrideStorageRoot(storageRoot);
    }
    void TearDown() override { StoragePaths::overrideStorageRoot({}); }

    std::unique_ptr<DevelopmentWorkspace> open() { return std::make_unique<DevelopmentWorkspace>(project); }

    void write(const std::string& relative, const std::string& bytes) {
        auto path = project / relative;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, bytes);
    }
    std::string read(const std::string& relative) { return readFile(project / relative); }
    bool exists(const std::string& relative) {
        struct stat info {};
        return ::lstat((project / relative).c_str(), &info) == 0;
    }

    TemporaryDirectory temp;
    std::filesystem::path storageRoot;
    std::filesystem::path project;
};

// The message of the DevelopmentError that `body` throws, or "" when it throws none.
template <typename Body>
std::string developmentErrorOf(Body&& body) {
    try {
        body();
    } catch (const DevelopmentError& error) {
        return error.message();
    }
    return {};
}

// Starts a sandboxed command that runs until its task is cancelled, and returns once the
// command is running; the task cancels and joins it when destroyed.
inline Task startLongCommand(DevelopmentWorkspace& workspace) {
    auto ready = std::make_shared<std::atomic<bool>>(false);
    Task running([&workspace, ready] {
        try {
            workspace.runCommand("python3 -c \"import time; print('ready', flush=True); time.sleep(60)\"", 120, true,
                                 [ready](std::string_view chunk) {
                                     if (chunk.find("ready") != std::string_view::npos) *ready = true;
                                 });
        } catch (const CancellationError&) {
        }
    });
    for (int i = 0; i < 3000 && !*ready; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(*ready) << "the long command did not start";
    return running;
}

}  // namespace tessal::test
