#pragma once

// The task checkpoints of one chat of one project: each task is one small JSON file,
// written atomically, read back with strict bounds and never through a symbolic link.
// A checkpoint that cannot be read is never overwritten, renamed or removed. Also
// assembles a verified continuation out of the checkpoints a continued task names.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskState.h"

namespace tessal {

class TessalDevelopmentTaskStore {
public:
    static constexpr std::size_t maximumEntries = 4096;

    // Throws TessalDevelopmentTaskStateError unless the folder is an absolute path
    // other than "/" and the project path is absolute, valid text of at most 4096 bytes.
    TessalDevelopmentTaskStore(const std::filesystem::path& directoryURL, std::string projectPath);

    const std::filesystem::path& directoryURL() const { return directoryURL_; }
    const std::string& projectPath() const { return projectPath_; }
    std::filesystem::path fileURL(const Uuid& id) const;

    // Validates, encodes (at most 2,000,000 bytes), creates the folder chain (0700),
    // reads the existing checkpoint back (any failure refuses the save) and replaces
    // the file atomically (0600).
    void save(const TessalDevelopmentTaskState& state) const;
    // Like `save`, but only when no checkpoint exists under the task's identifier:
    // the file is created with a rename that never replaces, so one that appears in the
    // meantime is kept. Throws DevelopmentAgentError::invalidTool with `message` then.
    void saveNew(const TessalDevelopmentTaskState& state, const std::string& existsMessage) const;
    // Nothing when the folder or the file does not exist.
    std::optional<TessalDevelopmentTaskState> load(const Uuid& id) const;
    // Every checkpoint of the folder, in listing order; one unreadable checkpoint fails all.
    std::vector<TessalDevelopmentTaskState> taskRecords() const;
    std::vector<TessalDevelopmentTaskState> unfinishedTasks() const;
    // Deletes the checkpoint only while it holds exactly `state`.
    void removeCreatedFork(const TessalDevelopmentTaskState& state) const;
    std::optional<TessalDevelopmentTaskState> verifiedTask(const TessalDevelopmentContinuationContext& context,
                                                           bool requireUnfinished) const;

    // Sorted by update time, then identifier text; neighbours with equal times must agree.
    static std::vector<TessalDevelopmentTaskState> orderedContinuationRecords(
        std::vector<TessalDevelopmentTaskState> records);

    // The operation ids of every pending file-operation intent of every chat's checkpoints
    // under a project's task-state folder, read with the store's bounds. Throws when any
    // checkpoint cannot be read, so that nothing is pruned on partial knowledge.
    static std::set<Uuid> pendingFileOperationIDs(const std::filesystem::path& taskStateDirectoryURL,
                                                  const std::string& projectPath);

    // Test seam: called with the encoded bytes just before a checkpoint is written;
    // throwing from it makes that save fail before anything reaches the disk.
    std::function<void(const std::string& bytes)> beforeWrite;

private:
    bool prepareDirectory(bool create) const;
    // Encodes into `bytes` (cleared first) and checks what stands in the file.
    void encodeForSave(const TessalDevelopmentTaskState& state, std::string& bytes) const;
    // Whether the checkpoint of `id` still holds exactly the bytes this store last wrote
    // there; such a file reads back as that valid checkpoint without decoding it again.
    bool holdsLastWrite(const Uuid& id) const;

    std::filesystem::path directoryURL_;
    std::string projectPath_;
    mutable std::optional<std::pair<Uuid, std::string>> lastWrite_;
    // The buffer of the save before the last, used again: a checkpoint near its bound in
    // new memory at every step costs a page fault for every 4 KB of it.
    mutable std::string spare_;
};

}  // namespace tessal
