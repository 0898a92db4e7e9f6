/*
 * Runs one reviewed move, rename or Trash at a time and brackets the change with journal saves. An
 * operation enters prepared_ with its snapshot, and perform accepts it only while the stored copy
 * is still there and equal. Once the started record is saved, a failure goes through finish, or
 * through restore when the item already sits in staging, and both end by throwing. Journal records
 * are later read back to tell what became of an operation and where a staged item remains.
 * stateMutex_ is held just for short map and pointer accesses, not during file or journal work.
 */
#include "Development/FileOperations/TessalProjectFileOperations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Development/Basics/DevelopmentError.h"
#include "Platform/FileURL.h"
#include "Platform/Task.h"

namespace tessal {
namespace {

using Phase = TessalProjectFileOperationPhase;
using Disposition = TessalProjectFileOperationDisposition;

// Used by both snapshot comparisons in perform, which run before any item is moved, so its second
// sentence holds in either place.
constexpr const char* kChangedAfterReview = "The files or destination changed after review. No item was changed.";

// "src/a.txt" gives "a.txt" and "a.txt" gives itself; a path that ends in "/" would give an empty
// name.
std::string lastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::exception_ptr errorOf(std::string message) {
    return std::make_exception_ptr(DevelopmentError(std::move(message)));
}

}  // namespace

// Fills recordedAt when recovery finds no journal record; the negative offset places it before the
// reference date.
Date TessalProjectFileOperationRecovery::distantPast() { return Date::fromReferenceSeconds(-63114076800.0); }

// journalDirectory must come without a trailing slash: "/s/FileOperations" puts staging at
// "/s/FileOperationStaging", while "/s/FileOperations/" would put it inside the journal folder.
TessalProjectFileOperations::TessalProjectFileOperations(const std::filesystem::path& rootURL,
                                                         std::filesystem::path journalDirectory,
                                                         TessalProjectFileAccess::ComponentPolicy isAllowedComponent)
    : access_(rootURL, std::move(isAllowedComponent)),
      journal_(journalDirectory, rootURL.string()),
      stagingRoot_(journalDirectory.parent_path() / "FileOperationStaging"),
      trash_(std::make_shared<TessalNativeProjectFileTrash>()) {}

// Returns a shared owner, so an implementation in use by perform stays alive even if setTrash
// replaces it meanwhile.
std::shared_ptr<TessalProjectFileTrashing> TessalProjectFileOperations::trash() const {
    std::lock_guard lock(stateMutex_);
    return trash_;
}

void TessalProjectFileOperations::setTrash(std::shared_ptr<TessalProjectFileTrashing> trash) {
    std::lock_guard lock(stateMutex_);
    trash_ = std::move(trash);
}

void TessalProjectFileOperations::setStepObserver(StepObserver observer) {
    std::lock_guard lock(stateMutex_);
    observer_ = std::move(observer);
}

// The observer is copied under the lock and called outside it, because it may block or call back
// into methods that take the same non-recursive mutex.
void TessalProjectFileOperations::notify(std::string_view step) const {
    StepObserver observer;
    {
        std::lock_guard lock(stateMutex_);
        observer = observer_;
    }
    if (observer) observer(step);
}

void TessalProjectFileOperations::save(const TessalProjectFileJournalRecord& record) const {
    notify("journal.save");
    journal_.save(record);
}

std::optional<TessalProjectFileOperationDisposition> TessalProjectFileOperations::disposition(const Uuid& id) const {
    std::lock_guard lock(stateMutex_);
    auto it = dispositions_.find(id);
    if (it == dispositions_.end()) return std::nullopt;
    return it->second;
}

std::size_t TessalProjectFileOperations::preparedCount() const {
    std::lock_guard lock(stateMutex_);
    return prepared_.size();
}

// dispositions_ is kept, so a cleared operation still reports notPerformed while perform refuses
// it.
void TessalProjectFileOperations::clearPrepared() {
    std::lock_guard lock(stateMutex_);
    prepared_.clear();
}

// Constructing the staging object opens the folder and creates it if missing. The path depends
// only on the operation's id and source name, so prepare and perform reach the same place.
std::unique_ptr<TessalProjectFileStaging> TessalProjectFileOperations::staging(
    const TessalPreparedProjectFileOperation& operation) const {
    return std::make_unique<TessalProjectFileStaging>(stagingRoot_, operation.id,
                                                      lastComponent(operation.sourcePath()));
}

std::optional<std::filesystem::path> TessalProjectFileOperations::preservedItem(
    const TessalProjectFileJournalRecord& record) const {
    const auto& operation = record.identity.operation;
    auto expected = stagingRoot_ / operation.id.text() / lastComponent(operation.sourcePath());
    // The recorded URL is compared with the path derived from the id and source name, never
    // followed by itself, so a record can point only to its own staging folder.
    if (!record.state.stagedURL || *record.state.stagedURL != file_url::fromPath(expected)) return std::nullopt;
    struct stat info {};
    if (::lstat(expected.c_str(), &info) != 0) {
        // Only ENOENT shows that the item is absent. Another failure, such as EACCES, leaves that
        // open and is thrown instead of being reported as nothing preserved.
        if (errno == ENOENT) return std::nullopt;
        throw SafeFileError("Could not inspect \"" + expected.string() + "\"", errno);
    }
    // lstat does not follow links, so a symbolic link in the staged place counts as no preserved
    // item.
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) return expected;
    return std::nullopt;
}

// Refuses conflicts with unresolved journal records first, then a full review list, and only then
// inspects the files. The stored copy is what perform later compares its argument with.
TessalPreparedProjectFileOperation TessalProjectFileOperations::prepare(
    const TessalProjectFileOperationRequest& request) {
    task::checkCancellation();
    auto normalized = access_.normalized(request);
    auto wanted = normalized.paths();
    std::vector<std::string> wantedPaths{wanted.sourcePath};
    if (wanted.destinationPath) wantedPaths.push_back(*wanted.destinationPath);
    for (const auto& record : journal_.records()) {
        if (!record.isUnresolved()) continue;
        auto held = record.identity.operation.request.paths();
        std::vector<std::string> heldPaths{held.sourcePath};
        if (held.destinationPath) heldPaths.push_back(*held.destinationPath);
        // The earlier record's case rule is used, since the new request has no snapshot yet.
        bool caseSensitive = record.identity.operation.snapshot.isCaseSensitive;
        bool overlaps = false;
        for (const auto& a : heldPaths) {
            for (const auto& b : wantedPaths) {
                // Both argument orders are needed because either path may be the enclosing one: an
                // unresolved move of "src" blocks a request for "src/a.cpp", and the reverse.
                overlaps = overlaps || TessalProjectFileOperationImpact::contains(a, b, caseSensitive) ||
                           TessalProjectFileOperationImpact::contains(b, a, caseSensitive);
            }
        }
        if (!overlaps) continue;
        std::string message = "An earlier file operation has an uncertain outcome. Inspect its saved history.";
        if (auto preserved = preservedItem(record)) message += " Its preserved item is at " + preserved->string() + ".";
        throw DevelopmentError(message);
    }
    // With 128 operations waiting, the next is refused until perform starts one or clearPrepared
    // runs. The check and the later insertion lock separately, which relies on prepare not running
    // concurrently with itself.
    if (preparedCount() >= maximumPendingReviews) {
        throw DevelopmentError("Too many pending file-operation reviews. Finish the current response first.");
    }
    TessalPreparedProjectFileOperation operation;
    operation.id = Uuid::random();
    operation.snapshot = access_.snapshot(normalized);
    // Must follow the snapshot call, which still reads normalized, and precede kind(), which
    // depends on the request.
    operation.request = std::move(normalized);
    operation.preparedAt = Date::now();
    // Tests staging at review time, so a wrong volume or occupied place is reported before
    // anything is approved. The object is dropped afterwards; perform opens its own.
    if (operation.kind() == TessalProjectFileOperationKind::trash) {
        auto opened = staging(operation);
        if (!operation.snapshot.entries.empty()) opened->requireSameVolume(operation.snapshot.entries.front().identity);
    }
    std::lock_guard lock(stateMutex_);
    prepared_[operation.id] = operation;
    dispositions_[operation.id] = Disposition::notPerformed;
    return operation;
}

// Sets the in-memory disposition before saving, so it is known even if the save fails. In that
// case the caller gets the "Do not repeat it" error in place of the original one.
void TessalProjectFileOperations::finish(TessalProjectFileJournalRecord& record, Phase phase, Disposition disposition,
                                         std::exception_ptr error) {
    record.state.phase = phase;
    // A record that already carries a result keeps the time set when the change succeeded.
    if (!record.state.result) record.state.updatedAt = Date::now();
    {
        std::lock_guard lock(stateMutex_);
        dispositions_[record.identity.operation.id] = disposition;
    }
    try {
        save(record);
    } catch (...) {
        throw DevelopmentError(
            "The file operation could not be confirmed or its final history saved. Do not repeat it.");
    }
    // error must not be null; callers pass either a newly made exception or current_exception()
    // from inside a handler.
    std::rethrow_exception(error);
}

// Tries to rename a staged item back. Success is recorded as notPerformed with the original error,
// a false return as uncertain with that same error, and an exception as uncertain with a message
// naming the staging path.
void TessalProjectFileOperations::restore(TessalProjectFileJournalRecord& record,
                                          const TessalProjectFileStaging& staging,
                                          const TessalProjectFileParent& originalParent, std::exception_ptr error) {
    bool restored = false;
    try {
        restored = access_.restoreStaged(record.identity.operation, staging, originalParent);
    } catch (...) {
        finish(record, Phase::uncertain, Disposition::uncertain,
               errorOf("The item is preserved at " + staging.url().string() +
                       ". Its original path could not be restored without replacing an item."));
    }
    // Called after the try block because finish throws: inside it, that exception would reach the
    // handler above and turn notPerformed into uncertain.
    if (restored) finish(record, Phase::notPerformed, Disposition::notPerformed, error);
    finish(record, Phase::uncertain, Disposition::uncertain, error);
}

TessalProjectFileOperationResult TessalProjectFileOperations::perform(
    const TessalPreparedProjectFileOperation& operation, const std::vector<DevelopmentChange>& archivedChanges) {
    task::checkCancellation();
    {
        std::lock_guard lock(stateMutex_);
        auto it = prepared_.find(operation.id);
        // The whole operation is compared, not just its id, so a copy altered after review is
        // refused.
        if (it == prepared_.end() || !(it->second == operation)) {
            throw DevelopmentError("Prepare and review this file operation again before performing it.");
        }
    }
    // A change found here is thrown without a journal record, and the operation stays prepared
    // with disposition notPerformed.
    if (!(access_.snapshot(operation.request) == operation.snapshot)) throw DevelopmentError(kChangedAfterReview);

    TessalProjectFileJournalRecord record;
    record.identity = {access_.rootURL().string(), operation};
    record.state = {Phase::started, std::nullopt, Date::now(), std::nullopt};
    record.archivedChanges = archivedChanges;
    const bool isTrash = operation.kind() == TessalProjectFileOperationKind::trash;
    std::unique_ptr<TessalProjectFileStaging> staged;
    if (isTrash) {
        staged = staging(operation);
        if (!operation.snapshot.entries.empty()) staged->requireSameVolume(operation.snapshot.entries.front().identity);
        // Saved before the item is staged, so that after an interruption preservedItem can still
        // find it.
        record.state.stagedURL = file_url::fromPath(staged->url());
    }
    // Must come before any change to the project. If it throws, the operation has not left
    // prepared_ and no item has been touched.
    save(record);
    {
        std::lock_guard lock(stateMutex_);
        // From here until a final state is reached, an interruption cannot tell whether the item
        // moved. Erasing the prepared entry keeps the same operation from being performed twice.
        dispositions_[operation.id] = Disposition::uncertain;
        prepared_.erase(operation.id);
    }
    notify("started");

    // From here every path ends with a final journal state.
    std::optional<TessalProjectFileSnapshot> third;
    try {
        // Inspects once more because files may have changed during the journal save or the
        // observer call. finish does not return, so third has a value after the handler.
        third = access_.snapshot(operation.request);
    } catch (...) {
        finish(record, Phase::notPerformed, Disposition::notPerformed, std::current_exception());
    }
    if (!(*third == operation.snapshot)) {
        finish(record, Phase::notPerformed, Disposition::notPerformed, errorOf(kChangedAfterReview));
    }
    // Last cancellation check for a move or rename; a Trash has one more after staging.
    if (task::isCancelled())
        finish(record, Phase::notPerformed, Disposition::notPerformed, std::make_exception_ptr(CancellationError()));

    std::optional<TessalProjectFileParent> originalParent;
    std::optional<std::string> recoveryURL;
    if (!isTrash) {
        try {
            // Recording a failure as notPerformed relies on move throwing only while the item is
            // still in its place; the same holds for stage below.
            access_.move(operation);
        } catch (...) {
            finish(record, Phase::notPerformed, Disposition::notPerformed, std::current_exception());
        }
        notify("moved");
    } else {
        if (!staged)
            finish(record, Phase::notPerformed, Disposition::notPerformed,
                   errorOf("Private Trash staging is unavailable."));
        try {
            // The returned parent keeps the original folder open, which restore needs to put the
            // item back.
            originalParent = access_.stage(operation, *staged);
        } catch (...) {
            finish(record, Phase::notPerformed, Disposition::notPerformed, std::current_exception());
        }
        notify("staged");
        try {
            // From this point the item is no longer at its project path, so failures go to restore
            // and not straight to finish.
            access_.validateStaged(operation, *staged);
        } catch (...) {
            restore(record, *staged, *originalParent, std::current_exception());
        }
        if (task::isCancelled())
            restore(record, *staged, *originalParent, std::make_exception_ptr(CancellationError()));
        std::optional<std::filesystem::path> location;
        try {
            // The first path is where the item lies now; the second is its project path, so the
            // Trash records that as the origin and not the staging folder.
            location = trash()->trashItem(staged->url(), access_.rootURL() / operation.sourcePath());
        } catch (...) {
            restore(record, *staged, *originalParent, std::current_exception());
        }
        // Starts as true so that a failed check counts as still staged and leads to restore, not
        // to a claimed success. The returned location is no proof either way: without one, a
        // vanished item still succeeds, with an empty recoveryURL.
        bool stillStaged = true;
        try {
            stillStaged = safe_file::statAt(staged->descriptor(), staged->leaf()).has_value();
        } catch (const SafeFileError&) {
        }
        if (stillStaged)
            restore(record, *staged, *originalParent, errorOf("The native Trash action did not move the staged item."));
        if (location) recoveryURL = file_url::fromPath(*location);
        notify("trashed");
    }

    TessalProjectFileOperationResult result{operation.id, operation.kind(), operation.impact(), recoveryURL};
    record.state.phase = Phase::succeeded;
    record.state.result = result;
    record.state.updatedAt = Date::now();
    try {
        save(record);
    } catch (...) {
        // The item has already changed, so the record is saved again as uncertain but keeps its
        // result. If this second save works, recovery still reports succeeded through that result.
        record.state.phase = Phase::uncertain;
        std::string message =
            "The item changed, but its final history could not be confirmed. Inspect it before continuing.";
        try {
            save(record);
        } catch (...) {
            message = "The item changed, but its final history could not be saved. Do not repeat this operation.";
        }
        if (isTrash) restore(record, *staged, *originalParent, errorOf(message));
        finish(record, Phase::uncertain, Disposition::uncertain, errorOf(message));
    }
    {
        std::lock_guard lock(stateMutex_);
        // Set only after the succeeded record is saved, so memory does not claim more than the
        // journal.
        dispositions_[operation.id] = Disposition::succeeded;
    }
    notify("finished");
    return result;
}

// A journal record takes precedence over the in-memory disposition, which may be missing after a
// restart.
TessalProjectFileOperationRecovery TessalProjectFileOperations::recovery(const Uuid& id) const {
    for (const auto& record : journal_.records()) {
        if (record.identity.operation.id != id) continue;
        TessalProjectFileOperationRecovery recovery;
        switch (record.state.phase) {
            case Phase::succeeded:
                recovery.disposition = Disposition::succeeded;
                break;
            case Phase::notPerformed:
                recovery.disposition = Disposition::notPerformed;
                break;
            default:
                // Covers started and uncertain records: a saved result shows that the change
                // happened, otherwise the outcome stays open.
                recovery.disposition = record.state.result ? Disposition::succeeded : Disposition::uncertain;
        }
        recovery.result = record.state.result;
        recovery.recordedAt = record.state.updatedAt;
        if (auto preserved = preservedItem(record)) recovery.preservedItemURL = file_url::fromPath(*preserved);
        return recovery;
    }
    TessalProjectFileOperationRecovery recovery;
    // An operation prepared but not started gives notPerformed; an unknown id gives uncertain,
    // since nothing rules out a change.
    recovery.disposition = disposition(id).value_or(Disposition::uncertain);
    recovery.recordedAt = TessalProjectFileOperationRecovery::distantPast();
    return recovery;
}

bool TessalProjectFileOperations::shouldReconcile(const TessalProjectFileJournalRecord& record) const {
    if (record.state.phase == Phase::succeeded || record.state.result) return true;
    if (record.state.phase == Phase::notPerformed) return false;
    const auto& entries = record.identity.operation.snapshot.entries;
    if (entries.empty()) throw DevelopmentError("The saved file operation has no source identity.");
    // For an open outcome the disk decides: if the source path no longer holds the item seen at
    // review, whose entry comes first, the operation is taken to have happened.
    return !access_.sourceMatchesIdentity(record.identity.operation.sourcePath(), entries.front().identity);
}

std::vector<Uuid> TessalProjectFileOperations::prune(const std::set<Uuid>& referenced) {
    auto removed = journal_.prune(referenced);
    // Failures are ignored on purpose: a move has no staging folder (ENOENT), and a folder that
    // still holds a preserved item stays (ENOTEMPTY).
    for (const auto& id : removed) ::rmdir((stagingRoot_ / id.text()).c_str());  // only when empty
    return removed;
}

}  // namespace tessal
