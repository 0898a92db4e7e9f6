#pragma once

// The one way into a project folder for a development run, a helper task or the
// application's project views: lists, reads, searches, writes and edits files under one
// path policy with content hashes and a saved change history that can be reverted, and
// runs commands in the sandbox under the command policy, and carries out reviewed
// moves, renames and Trash operations through the project's file-operation engine,
// keeping the change history with the files that moved.
//
// The workspace puts together parts that each do one job: the opened folder and its path
// policy (ProjectFolder, ProjectPathPolicy), file access (ProjectFiles, ProjectSearch),
// what the agent has read (ReadBookkeeping), the project's change history
// (DevelopmentChangeHistory), and the command policy and runner (Development/Commands).
// Public methods may be called from any thread. No lock is held while a file is read or
// written or a command runs, so a slow call never holds up the others; the content
// hashes decide, as they do between two workspaces of one project. Failures are
// DevelopmentError sentences, or the platform's own errors (file system, cancellation)
// passed through.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Development/Basics/DevelopmentChange.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/Commands/CommandResult.h"
#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "Development/FileOperations/TessalProjectFileOperationResult.h"
#include "Development/Workspace/DevelopmentFile.h"
#include "Development/Workspace/ProjectFiles.h"
#include "Development/Workspace/ProjectFolder.h"
#include "Development/Workspace/ProjectSearch.h"
#include "Development/Workspace/ReadBookkeeping.h"
#include "Platform/SafeFile.h"

namespace tessal {

class DevelopmentChangeHistory;
class TessalProjectFileOperations;
class TessalProjectFileTrashing;

class DevelopmentWorkspace {
public:
    static constexpr std::size_t maximumFileBytes = ProjectFiles::maximumFileBytes;
    static constexpr std::size_t maximumPathBytes = ProjectPathPolicy::maximumPathBytes;

    // The operation ids that something else still refers to (a task's pending
    // file-operation intents); the journal keeps their records when it is pruned.
    using FileOperationReferences = std::function<std::set<Uuid>()>;

    // Opens a workspace on the project folder at `rootURL`: creates the project's
    // file-operation engine and reconciles the change history with operations that
    // took effect earlier (a crash between the two included). With `references`, the
    // journal is pruned of final records nothing refers to; without, nothing is pruned.
    explicit DevelopmentWorkspace(const std::filesystem::path& rootURL, FileOperationReferences references = {});
    ~DevelopmentWorkspace();
    DevelopmentWorkspace(const DevelopmentWorkspace&) = delete;
    DevelopmentWorkspace& operator=(const DevelopmentWorkspace&) = delete;

    // The canonical project folder (symbolic links resolved, no trailing "/").
    const std::filesystem::path& rootURL() const { return folder_.rootURL(); }
    // DevelopmentProjects/<project key>/TaskStates under the storage root.
    const std::filesystem::path& taskStateDirectoryURL() const { return taskStateDirectoryURL_; }
    // The run folder of this opening (DevelopmentRuns/<UUID>).
    const std::filesystem::path& storage() const { return storage_; }
    // DevelopmentProjects/<project key>/changes.json.
    const std::filesystem::path& journalURL() const { return journalURL_; }

    // Listing, reading and searching.
    std::vector<DevelopmentFile> listFiles(std::int64_t limit, ListedNames names = ListedNames::reachable);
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

    // Reviewed moves, renames and Trash operations. Each fails while a command runs.
    // Replaces the Trash implementation of the engine.
    void configureFileTrash(std::shared_ptr<TessalProjectFileTrashing> trash);
    // Inspects the items for review; refuses a move onto a path with change history.
    TessalPreparedProjectFileOperation prepareFileOperation(const TessalProjectFileOperationRequest& request);
    // Carries out a reviewed operation; the history entries of moved files follow them
    // (trashed ones are dropped) and a new read scope begins, also when it fails.
    TessalProjectFileOperationResult performFileOperation(const TessalPreparedProjectFileOperation& operation);
    // The engine's in-memory outcome; uncertain when it knows none.
    TessalProjectFileOperationDisposition fileOperationDisposition(
        const TessalPreparedProjectFileOperation& operation) const;
    // The outcome as the journal tells it.
    TessalProjectFileOperationRecovery fileOperationRecovery(const Uuid& id);
    // Installs (or replaces) the provider of referenced operation ids and prunes.
    void setFileOperationReferences(FileOperationReferences references);
    // The project's file-operation engine (its journal, staging and test seams).
    TessalProjectFileOperations& fileOperations() { return *fileOperations_; }

    // Runs one command line in the sandbox. `approved` is true when the caller holds an
    // approval for it (from the user, or an approval mode that waives review). `onOutput`
    // receives text chunks on the runner's thread while the command runs. Cancelling the
    // calling task kills the command and throws CancellationError. One command at a time.
    CommandResult runCommand(const std::string& command, double timeout, bool approved,
                             const std::function<void(std::string_view)>& onOutput);
    // The checks `runCommand` makes before it starts anything (command policy, review,
    // time-out bounds, the sandbox, the executable, a command already running), without
    // running or creating anything; throws the same errors.
    void preflightCommand(const std::string& command, double timeout, bool approved);

    // Command policy entry points.
    static std::optional<std::string> approvalRequirement(const std::string& command);
    static void validateCommand(const std::string& command);
    static bool isGitInspectionCommand(const std::string& command);

    // SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
    static std::string hash(std::string_view bytes);
    // The path policy for one component (ProjectPathPolicy::allowedComponent).
    static bool allowedComponent(std::string_view component);
    // ProjectFiles::utf8Prefix.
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
    bool isCommandRunning();
    struct CheckedCommand {
        std::string executable;
        std::vector<std::string> arguments;  // after the executable
    };
    CheckedCommand checkedCommand(const std::string& command, double timeout, bool approved);
    // Applies the journal's completed operations to the shared change history.
    void reconcileFileOperationChanges();
    static std::optional<std::vector<DevelopmentChange>> reconciledFileOperationChanges(
        const std::vector<DevelopmentChange>& changes, const TessalProjectFileOperations& operations);
    // Best effort: a journal that cannot be pruned now is pruned after a later operation.
    void pruneFileOperations();

    struct CheckedEdit {
        std::string head;
        std::string tail;
        std::string currentHash;
    };
    CheckedEdit checkedEdit(const std::string& path, const std::string& fragment);
    // Writes `content` over `current` (the bytes just read, nullopt for a new file) and
    // records the change and the read bookkeeping.
    DevelopmentChange commitWrite(const std::string& path, const std::string& content,
                                  const std::optional<std::string>& current, bool countsAsCompleteRead);

    ProjectFolder folder_;
    ProjectFiles files_{folder_};
    ProjectSearch search_{files_};
    std::filesystem::path taskStateDirectoryURL_;
    std::filesystem::path storage_;
    std::filesystem::path journalURL_;
    ReadBookkeeping reads_;
    std::shared_ptr<DevelopmentChangeHistory> history_;

    std::unique_ptr<TessalProjectFileOperations> fileOperations_;
    // Serialises the file-operation hooks (the engine runs one operation at a time).
    std::mutex fileOperationMutex_;
    std::mutex referencesMutex_;  // guards `references_`
    FileOperationReferences references_;

    // Guards `commandRunning_` only.
    std::mutex commandMutex_;
    bool commandRunning_ = false;
};

}  // namespace tessal
