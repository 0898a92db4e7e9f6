#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "Development/Workspace/DevelopmentChange.h"
#include "Development/Workspace/DevelopmentFile.h"
#include "Platform/SafeFile.h"

namespace tessal {

class DevelopmentChangeHistory;

// The one way into a project folder for a development run, a helper task or the
// application's project views: lists, reads, searches, writes and edits files under one
// path policy with content hashes and a saved change history that can be reverted, and
// runs commands in the sandbox under the command policy. Every file is reached through
// the held root descriptor one component at a time, never following a symbolic link.
//
// Public methods may be called from any thread; they run one at a time, except that a
// running command does not hold the workspace (other calls go on meanwhile).
// Failures are DevelopmentError sentences, or the platform's own errors (file system,
// cancellation) passed through.
class DevelopmentWorkspace {
public:
    static constexpr std::size_t maximumFileBytes = 512000;
    static constexpr std::size_t maximumPathBytes = 4096;

    // Opens a workspace on the project folder at `rootURL`.
    explicit DevelopmentWorkspace(const std::filesystem::path& rootURL);
    ~DevelopmentWorkspace();
    DevelopmentWorkspace(const DevelopmentWorkspace&) = delete;
    DevelopmentWorkspace& operator=(const DevelopmentWorkspace&) = delete;

    // The canonical project folder (symbolic links resolved, no trailing "/").
    const std::filesystem::path& rootURL() const { return rootURL_; }
    // DevelopmentProjects/<project key>/TaskStates under the storage root.
    const std::filesystem::path& taskStateDirectoryURL() const { return taskStateDirectoryURL_; }
    // The run folder of this opening (DevelopmentRuns/<UUID>).
    const std::filesystem::path& storage() const { return storage_; }
    // DevelopmentProjects/<project key>/changes.json.
    const std::filesystem::path& journalURL() const { return journalURL_; }

    // Listing, reading and searching.
    std::vector<DevelopmentFile> listFiles(std::int64_t limit);
    void beginTaskReadScope();
    std::string readFile(const std::string& path, std::int64_t maxBytes, bool forEditing);
    std::string search(const std::string& query, std::int64_t limit);
    bool fileMatches(const std::string& path, const std::string& content);
    bool fileMatchesRecordedHash(const std::string& path, const std::string& contentHash);

    // Writing and editing with change history.
    DevelopmentChange writeFile(const std::string& path, const std::string& content);
    void validateUnchangedEdit(const std::string& path, const std::string& fragment);
    DevelopmentChange editFile(const std::string& path, const std::string& oldText, const std::string& newText);
    std::vector<DevelopmentChange> changes() const;
    // Undoes the agent's changes of one path: restores the text before its first change,
    // or removes a file the agent created.
    void revert(const std::string& path);

    // Runs one command line in the sandbox. `approved` is true when the caller holds an
    // approval for it (from the user, or an approval mode that waives review). `onOutput`
    // receives text chunks on the runner's thread while the command runs. Cancelling the
    // calling task kills the command and throws CancellationError.
    CommandResult runCommand(const std::string& command, double timeout, bool approved,
                             const std::function<void(std::string_view)>& onOutput);

    // Command policy entry points.
    static std::optional<std::string> approvalRequirement(const std::string& command);
    static void validateCommand(const std::string& command);
    static bool isGitInspectionCommand(const std::string& command);

    // SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
    static std::string hash(std::string_view bytes);
    // Whether one path component may be reached: refuses empty, "." and "..", NUL,
    // generated and dependency folders, hidden names (except a few configuration files)
    // and secret files.
    static bool allowedComponent(std::string_view component);
    // The longest prefix of at most `cap` bytes that is valid UTF-8 after dropping 0 to 3
    // trailing bytes; empty when none is.
    static std::string utf8Prefix(std::string_view bytes, std::size_t cap);
    // One hunk that removes every old line and adds every new line.
    static std::string diff(const std::string& path, const std::optional<std::string>& before,
                            const std::string& after);

    // Safe file primitives (relative to the held root descriptor).
    // The folder that holds the path's last component, and that component.
    std::pair<FileDescriptor, std::string> parentDescriptor(const std::string& path, bool create);
    // The file's bytes, or nullopt when it does not exist.
    std::optional<std::string> readData(const std::string& path);
    // Creates or replaces the file through a temporary file and a rename.
    void atomicWrite(const std::string& path, std::string_view data);

private:
    std::vector<DevelopmentFile> listFilesLocked(std::int64_t limit);
    DevelopmentChange writeFileLocked(const std::string& path, const std::string& content);
    std::pair<std::string, std::string> checkedEditLocked(const std::string& path, const std::string& fragment);

    std::filesystem::path rootURL_;
    std::filesystem::path taskStateDirectoryURL_;
    FileDescriptor rootFD_;
    std::filesystem::path storage_;
    std::filesystem::path journalURL_;

    mutable std::recursive_mutex mutex_;
    std::map<std::string, std::string> readHashes_;
    std::map<std::string, std::string> observedHashes_;
    std::map<std::string, std::string> observedText_;
    std::shared_ptr<DevelopmentChangeHistory> history_;
    bool commandRunning_ = false;
};

}  // namespace tessal
