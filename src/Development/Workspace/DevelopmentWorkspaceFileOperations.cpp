// The workspace's hooks of reviewed moves, renames and Trash operations: they refuse
// to work while a command runs, hand the change-history entries inside the source to
// the engine, and make the history follow the files that moved, right after each
// operation and at every opening (so a crash in between loses nothing).

#include <map>

#include "Development/Basics/DevelopmentError.h"
#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Development/Workspace/DevelopmentChangeHistory.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Development/Workspace/UnifiedDiff.h"
#include "Platform/Log.h"
#include "Platform/Task.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr const char* kWaitForCommand = "Wait for the current project command before changing file locations.";

// Empty pieces do not count, so "a//b/" has two components, just like "a/b".
std::size_t componentCount(const std::string& path) {
    std::size_t count = 0;
    for (const auto& piece : text::split(path, "/")) count += piece.empty() ? 0 : 1;
    return count;
}

}  // namespace

// Takes commandMutex_ itself. The file operations call it while holding fileOperationMutex_, so
// code that needs both locks must take them in that order.
bool DevelopmentWorkspace::isCommandRunning() {
    std::lock_guard lock(commandMutex_);
    return commandRunning_;
}

void DevelopmentWorkspace::configureFileTrash(std::shared_ptr<TessalProjectFileTrashing> trash) {
    std::lock_guard operations(fileOperationMutex_);
    if (isCommandRunning() || !fileOperations_) {
        throw DevelopmentError("Wait for the current project command before configuring file operations.");
    }
    fileOperations_->setTrash(std::move(trash));
}

// Prepares an operation without performing it. The running-command check is repeated in
// performFileOperation, since a command may start between the two calls.
TessalPreparedProjectFileOperation DevelopmentWorkspace::prepareFileOperation(
    const TessalProjectFileOperationRequest& request) {
    task::checkCancellation();
    std::lock_guard operations(fileOperationMutex_);
    if (isCommandRunning() || !fileOperations_) throw DevelopmentError(kWaitForCommand);
    auto prepared = fileOperations_->prepare(request);
    // History entries are keyed by path. An entry at or below the destination could collide with
    // one that moves there, so the operation is refused before any file changes. Operations
    // without a destination skip this check.
    if (auto destination = prepared.destinationPath()) {
        for (const auto& change : history_->changes()) {
            if (TessalProjectFileOperationImpact::contains(*destination, change.path, prepared.isCaseSensitive())) {
                throw DevelopmentError(
                    "The destination has existing change history. Inspect it before moving another item there.");
            }
        }
    }
    return prepared;
}

// Performs a prepared operation and brings the history into line whether it succeeds or fails. The
// entries at or below the source are handed to the engine, and reconciliation later finds them
// again as the archivedChanges of its journal records.
TessalProjectFileOperationResult DevelopmentWorkspace::performFileOperation(
    const TessalPreparedProjectFileOperation& operation) {
    task::checkCancellation();
    std::lock_guard operations(fileOperationMutex_);
    if (isCommandRunning() || !fileOperations_) throw DevelopmentError(kWaitForCommand);
    std::vector<DevelopmentChange> archived;
    for (auto& change : history_->changes()) {
        if (TessalProjectFileOperationImpact::contains(operation.sourcePath(), change.path,
                                                       operation.isCaseSensitive())) {
            archived.push_back(std::move(change));
        }
    }
    std::exception_ptr failure;
    // The try block also covers reconciliation. If only that step throws, the files have already
    // moved, and the code below tries the reconciliation a second time before passing the first
    // error on.
    try {
        auto result = fileOperations_->perform(operation, archived);
        reconcileFileOperationChanges();
        // A new read scope begins after success and failure alike, because paths read earlier may
        // now name other files or none.
        beginTaskReadScope();
        pruneFileOperations();
        return result;
    } catch (...) {
        // Kept and rethrown at the end, so the caller gets the original error once the history has
        // been brought into line.
        failure = std::current_exception();
    }
    beginTaskReadScope();
    try {
        reconcileFileOperationChanges();
    } catch (...) {
        // Replaces the original error: with files and history possibly out of step, repeating the
        // operation would be worse than stopping.
        throw DevelopmentError(
            "The file operation needs inspection: its change history could not be reconciled. Do not repeat it.");
    }
    pruneFileOperations();
    std::rethrow_exception(failure);
}

// Without an engine, or when the engine has no answer for this id, the outcome is reported as
// uncertain rather than as done or not done.
TessalProjectFileOperationDisposition DevelopmentWorkspace::fileOperationDisposition(
    const TessalPreparedProjectFileOperation& operation) const {
    if (!fileOperations_) return TessalProjectFileOperationDisposition::uncertain;
    return fileOperations_->disposition(operation.id).value_or(TessalProjectFileOperationDisposition::uncertain);
}

TessalProjectFileOperationRecovery DevelopmentWorkspace::fileOperationRecovery(const Uuid& id) {
    std::lock_guard operations(fileOperationMutex_);
    if (!fileOperations_) {
        TessalProjectFileOperationRecovery recovery;
        // Without an engine the recovery is a default one dated in the distant past.
        recovery.recordedAt = TessalProjectFileOperationRecovery::distantPast();
        return recovery;
    }
    return fileOperations_->recovery(id);
}

// The callback is stored under referencesMutex_, which is released before fileOperationMutex_ is
// taken. pruneFileOperations takes the two in the opposite nesting, so holding both here could
// deadlock.
void DevelopmentWorkspace::setFileOperationReferences(FileOperationReferences references) {
    {
        std::lock_guard lock(referencesMutex_);
        references_ = std::move(references);
    }
    std::lock_guard operations(fileOperationMutex_);
    pruneFileOperations();
}

// Callers hold fileOperationMutex_. Until a references callback has been set nothing is pruned, as
// nobody has yet said which records are still in use.
void DevelopmentWorkspace::pruneFileOperations() {
    FileOperationReferences references;
    {
        std::lock_guard lock(referencesMutex_);
        // The callback is copied so that it runs without referencesMutex_ held.
        references = references_;
    }
    if (!references || !fileOperations_) return;
    try {
        fileOperations_->prune(references());
    } catch (const std::exception& error) {
        // A failed prune is only logged; performFileOperation has finished its real work by then
        // and must still report that result.
        log::error("development", std::string("The file-operation history could not be pruned: ") + error.what());
    }
}

void DevelopmentWorkspace::reconcileFileOperationChanges() {
    if (!fileOperations_) return;
    history_->reconcile([this](const std::vector<DevelopmentChange>& changes) {
        return reconciledFileOperationChanges(changes, *fileOperations_);
    });
}

// Replays the journal on the history entries and returns the new list, or nullopt when nothing
// changed. Running it again is harmless: once "src/a.cpp" has become "lib/a.cpp", the old path is
// no longer in the index and the record is skipped.
std::optional<std::vector<DevelopmentChange>> DevelopmentWorkspace::reconciledFileOperationChanges(
    const std::vector<DevelopmentChange>& changes, const TessalProjectFileOperations& operations) {
    std::map<std::string, DevelopmentChange> index;
    for (const auto& change : changes) index[change.path] = change;
    bool changed = false;
    // Records are applied in journal order on the same index, so chained moves add up. An entry
    // moved from "a" to "b" by one record is found at "b", with the same id, by a later record
    // that moves "b" to "c".
    for (const auto& record : operations.journal().records()) {
        if (!operations.shouldReconcile(record)) continue;
        const auto& operation = record.identity.operation;
        TessalProjectFileOperationImpact impact{operation.request.paths(), {}, operation.isCaseSensitive()};
        for (const auto& archived : record.archivedChanges) {
            auto it = index.find(archived.path);
            // The history moved on since (a later revert, write or reconciliation).
            if (it == index.end() || it->second.id != archived.id) continue;
            index.erase(it);
            changed = true;
            // Without a new path the entry stays erased, and the history forgets it.
            auto relocated = impact.relocatedPath(archived.path);
            if (!relocated) continue;
            // With equal component counts, containment can only mean the same item, possibly in
            // another spelling when case does not matter: "src/New.cpp" and "src/new.cpp". A
            // lookup by key would miss that pair. Only the local index has been changed when this
            // throws, so the caller's list is untouched.
            for (const auto& [path, other] : index) {
                if (other.id != archived.id && componentCount(path) == componentCount(*relocated) &&
                    TessalProjectFileOperationImpact::contains(*relocated, path, impact.isCaseSensitive)) {
                    throw DevelopmentError(
                        "Moved change history conflicts with another saved edit; both were preserved.");
                }
            }
            // The id is kept so that later records and later runs still recognise the entry. The
            // diff is built again because it is made for a path.
            index[*relocated] = DevelopmentChange{archived.id, *relocated, archived.before, archived.after,
                                                  unifiedDiff(*relocated, archived.before, archived.after)};
        }
    }
    // Distinct from an empty list, which is a real result: every entry has gone.
    if (!changed) return std::nullopt;
    std::vector<DevelopmentChange> result;
    result.reserve(index.size());
    for (auto& [path, change] : index) result.push_back(std::move(change));
    return result;
}

}  // namespace tessal
