/*
 * Gives file operation tests a throwaway project on disk, a controllable Trash and ready-made
 * journal records. The fixture lays out the paths in SetUp, and engines and journals made from it
 * share one project and one journal folder, so a test can act through one and inspect through the
 * other. The free functions build a record, the result that matches it, and the message of a
 * caught error.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Platform/Crypto.h"
#include "Platform/SafeFile.h"
#include "support/TestSupport.h"

namespace tessal::test {

// A project folder and a project storage folder (FileOperations, FileOperationStaging)
// in a temporary folder, and an engine on them.
class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(temp.path() / "project");
        project = std::filesystem::canonical(temp.path() / "project");
        // Composed but not created. canonical() fails on a path that does not exist, so only the
        // temporary folder in front is resolved.
        projectStorage = std::filesystem::canonical(temp.path()) / "storage" / "DevelopmentProjects" / "KEY";
        journalDirectory = projectStorage / "FileOperations";
    }
    // The override is static and outlives the fixture, so without this reset one test would pass
    // it on to the next.
    void TearDown() override { TessalProjectFileAccess::overrideCaseSensitivity(std::nullopt); }

    std::unique_ptr<TessalProjectFileOperations> makeEngine() {
        return std::make_unique<TessalProjectFileOperations>(project, journalDirectory, [](std::string_view component) {
            return ProjectPathPolicy::allowedComponent(component);
        });
    }
    TessalProjectFileOperationJournal journal() const { return {journalDirectory, project.string()}; }

    // `relative` must not start with a slash: joining an absolute path drops the project in front
    // of it.
    void put(const std::string& relative, const std::string& bytes = "text\n") {
        auto path = project / relative;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, bytes);
    }
    // lstat looks at the entry itself, so a dangling link counts as present, where
    // std::filesystem::exists would follow it and say no.
    bool has(const std::string& relative) const {
        struct stat info {};
        return ::lstat((project / relative).c_str(), &info) == 0;
    }

    TemporaryDirectory temp;
    std::filesystem::path project;
    std::filesystem::path projectStorage;
    std::filesystem::path journalDirectory;
};

// A Trash standing in for the desktop's: it moves items into its own folder, or
// fails, or claims success and leaves the item, and can run something first.
class RecordingTrash : public TessalProjectFileTrashing {
public:
    enum class Mode { move, fail, leaveItem };
    RecordingTrash(std::filesystem::path folder, Mode mode = Mode::move) : folder_(std::move(folder)), mode_(mode) {
        // Uses the member because the parameter has already been moved from.
        std::filesystem::create_directories(folder_);
    }
    std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item,
                                                   const std::filesystem::path& originalPath) override {
        // Recorded before the callback and the outcome, so failed attempts are in the lists too.
        items.push_back(item);
        originals.push_back(originalPath);
        if (before) before();
        if (mode_ == Mode::fail) throw SafeFileError("Could not move to the Trash", EACCES);
        if (mode_ == Mode::leaveItem) return std::nullopt;
        auto target = folder_ / item.filename();
        // A rename cannot cross file systems, so the Trash folder has to be on the same one as the
        // item.
        std::filesystem::rename(item, target);
        return target;
    }
    std::function<void()> before;
    std::vector<std::filesystem::path> items;
    std::vector<std::filesystem::path> originals;

private:
    std::filesystem::path folder_;
    Mode mode_;
};

// A minimal valid record of a move of `source` to `destination` ("" for a Trash).
inline TessalProjectFileJournalRecord journalRecord(const std::string& rootPath,
                                                    const std::string& source = "docs/a.md",
                                                    const std::string& destination = "archive/a.md") {
    TessalProjectFileJournalRecord record;
    record.identity.rootPath = rootPath;
    auto& operation = record.identity.operation;
    operation.id = Uuid::random();
    operation.request = destination.empty() ? TessalProjectFileOperationRequest::trash(source)
                                            : TessalProjectFileOperationRequest::move(source, destination);
    operation.snapshot.entries.push_back(
        {"", false, {1, 2, std::string(64, 'a'), std::string(64, 'b')}, crypto::sha256Hex("")});
    // Differs from the entry above in its second number and both strings, so a mix-up of item and
    // parent would show.
    operation.snapshot.sourceParent = {1, 3, std::string(64, 'c'), std::string(64, 'd')};
    operation.preparedAt = Date::now();
    record.state.updatedAt = Date::now();
    return record;
}

inline TessalProjectFileOperationResult resultOf(const TessalProjectFileJournalRecord& record) {
    const auto& operation = record.identity.operation;
    return {operation.id, operation.kind(), operation.impact(), std::nullopt};
}

// The DevelopmentError message that `body` throws, "" when it throws none.
template <typename Body>
std::string fileOperationErrorOf(Body&& body) {
    // Other exception types pass through and fail the calling test instead of looking like "no
    // error".
    try {
        body();
    } catch (const DevelopmentError& error) {
        return error.message();
    }
    return {};
}

}  // namespace tessal::test
