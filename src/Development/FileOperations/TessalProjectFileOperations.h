#pragma once

// The engine of reviewed moves, renames and Trash operations of one project. `prepare`
// checks a request, refuses it while an earlier operation on the same items has an
// unresolved outcome, and inspects the items (the review snapshot); `perform`, given
// that same reviewed operation, inspects again, journals the operation before it
// touches anything, moves or renames with a rename that never replaces, and for a
// Trash stages the item privately on the same volume, checks it there and only then
// hands it to the Trash. Every outcome ends with a final journal state, so a later
// opening can tell what happened.
//
// Its operations are called one at a time (the workspace serialises them); the maps
// of prepared operations and dispositions may also be read or cleared meanwhile.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Development/Basics/DevelopmentChange.h"
#include "Development/FileOperations/TessalProjectFileAccess.h"
#include "Development/FileOperations/TessalProjectFileOperationJournal.h"
#include "Development/FileOperations/TessalProjectFileTrashing.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalProjectFileOperations {
public:
    static constexpr std::size_t maximumPendingReviews = 128;

    // Called at named steps of `perform`: "journal.save" before every journal save (an
    // exception thrown there counts as that save failing), then, after the fact,
    // "started", "moved", "staged", "trashed" and "finished". It may block or end the
    // process (tests stop at a step); outside "journal.save" it must not throw.
    using StepObserver = std::function<void(std::string_view step)>;

    // `journalDirectory` is the FileOperations folder of the project's storage folder;
    // private staging is FileOperationStaging beside it. Throws "The project folder
    // could not be opened safely." Touches no file.
    TessalProjectFileOperations(const std::filesystem::path& rootURL, std::filesystem::path journalDirectory,
                                TessalProjectFileAccess::ComponentPolicy isAllowedComponent);

    const TessalProjectFileAccess& access() const { return access_; }
    const TessalProjectFileOperationJournal& journal() const { return journal_; }
    const std::filesystem::path& stagingRoot() const { return stagingRoot_; }

    std::shared_ptr<TessalProjectFileTrashing> trash() const;
    void setTrash(std::shared_ptr<TessalProjectFileTrashing> trash);
    void setStepObserver(StepObserver observer);

    TessalPreparedProjectFileOperation prepare(const TessalProjectFileOperationRequest& request);
    TessalProjectFileOperationResult perform(const TessalPreparedProjectFileOperation& operation,
                                             const std::vector<DevelopmentChange>& archivedChanges);
    TessalProjectFileOperationRecovery recovery(const Uuid& id) const;
    // Whether a record's operation took effect, so that its archived changes follow it.
    bool shouldReconcile(const TessalProjectFileJournalRecord& record) const;

    // The in-memory outcome of an operation this engine prepared.
    std::optional<TessalProjectFileOperationDisposition> disposition(const Uuid& id) const;
    std::size_t preparedCount() const;
    // Drops every reviewed operation that has not started (a new read scope).
    void clearPrepared();

    // Prunes final records that `referenced` does not name (journal `prune`) and
    // removes their staging folders when empty.
    std::vector<Uuid> prune(const std::set<Uuid>& referenced);

private:
    std::unique_ptr<TessalProjectFileStaging> staging(const TessalPreparedProjectFileOperation& operation) const;
    std::optional<std::filesystem::path> preservedItem(const TessalProjectFileJournalRecord& record) const;
    void notify(std::string_view step) const;
    void save(const TessalProjectFileJournalRecord& record) const;
    // Records the final state and rethrows `error` (or the saving failure).
    [[noreturn]] void finish(TessalProjectFileJournalRecord& record, TessalProjectFileOperationPhase phase,
                             TessalProjectFileOperationDisposition disposition, std::exception_ptr error);
    [[noreturn]] void restore(TessalProjectFileJournalRecord& record, const TessalProjectFileStaging& staging,
                              const TessalProjectFileParent& originalParent, std::exception_ptr error);

    TessalProjectFileAccess access_;
    TessalProjectFileOperationJournal journal_;
    std::filesystem::path stagingRoot_;

    mutable std::mutex stateMutex_;  // guards the members below
    std::shared_ptr<TessalProjectFileTrashing> trash_;
    StepObserver observer_;
    std::map<Uuid, TessalPreparedProjectFileOperation> prepared_;
    std::map<Uuid, TessalProjectFileOperationDisposition> dispositions_;
};

}  // namespace tessal
