/*
 * Keeps a task's file records in step with the moves and Trash operations made after them. A new
 * operation is added to a copy of the evidence, the copy is reconciled, and it replaces the
 * original only when nothing threw. Reconciling sorts the operations by time and passes the whole
 * file list through each in turn, so a file moved twice ends at its last place. Intents are kept
 * apart: they change in place under a small transition table and do not touch the file records.
 */
#include "TessalCore/TaskState/TessalDevelopmentTaskFileEvidence.h"

#include <algorithm>
#include <map>

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/PathContainment.h"
#include "Platform/Text.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskState.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStateError.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

using Disposition = TessalDevelopmentFileOperationDisposition;

// Completed and declined are final and accept only a repeat of themselves. notPerformed can still
// turn into declined but not into completed, so an operation once noted as not performed cannot
// later be claimed as done under the same id.
bool mayMove(Disposition from, Disposition to) {
    switch (from) {
        case Disposition::pending:
            return true;
        case Disposition::notPerformed:
            return to == Disposition::notPerformed || to == Disposition::declined;
        case Disposition::completed:
            return to == Disposition::completed;
        case Disposition::declined:
            return to == Disposition::declined;
    }
    return false;
}

// A missing destination equals only another missing one, so a Trash intent cannot be rewritten as
// a move under its old id.
bool samePaths(const TessalProjectFileOperationPaths& lhs, const TessalProjectFileOperationPaths& rhs) {
    if (!TessalDevelopmentTaskText::equal(lhs.sourcePath, rhs.sourcePath)) return false;
    if (lhs.destinationPath.has_value() != rhs.destinationPath.has_value()) return false;
    return !lhs.destinationPath || TessalDevelopmentTaskText::equal(*lhs.destinationPath, *rhs.destinationPath);
}

// Where a record made before the operation ends up: absent when it is not affected
// (nullopt in `affected`), or the new path (nullopt when the item went to the Trash).
struct Remap {
    bool affected = false;
    std::optional<std::string> path;
};

Remap remapOf(const TessalDevelopmentFileProgress& file, const TessalDevelopmentFileOperationEvidence& evidence) {
    // Strictly earlier records only. remapped() stamps a moved record with the operation's own
    // time, so a second pass over the same operations leaves it where it is.
    if (!(file.recordedAt < evidence.recordedAt)) return {};
    if (const auto* complete = std::get_if<TessalProjectFileOperationImpact>(&evidence.impact.value)) {
        if (!complete->containsSource(file.path)) return {};
        return {true, complete->relocatedPath(file.path)};
    }
    // Here only the two paths are known, so the tail behind the source is carried over: with
    // source "a/b" and destination "c", "a/b/x.txt" becomes "c" + "/x.txt".
    const auto& paths = evidence.impact.paths();
    const std::string& source = paths.sourcePath;
    if (!tessal::paths::isWithin(file.path, source)) return {};
    if (!paths.destinationPath) return {true, std::nullopt};
    return {true, *paths.destinationPath + file.path.substr(source.size())};
}

// Paths are one key when they are canonically equivalent.
std::vector<TessalDevelopmentFileProgress> remapped(const std::vector<TessalDevelopmentFileProgress>& files,
                                                    const TessalDevelopmentFileOperationEvidence& evidence) {
    std::map<std::string, TessalDevelopmentFileProgress> table;
    for (const auto& file : files) {
        TessalDevelopmentFileProgress record = file;
        Remap remap = remapOf(file, evidence);
        if (remap.affected) {
            if (!remap.path) continue;
            record.path = *remap.path;
            record.recordedAt = evidence.recordedAt;
        }
        // A computed path has to pass the same checks as a recorded one.
        TessalDevelopmentTaskState::validateFile(record);
        const std::string key = text::nfc(record.path);
        auto found = table.find(key);
        if (found == table.end()) {
            table.emplace(key, std::move(record));
            continue;
        }
        const auto& stored = found->second;
        // Two records meet here when one was carried to a path that another already holds. At
        // equal times neither is newer, so different hashes cannot be settled and the pass is
        // refused; with equal hashes the later one in the list takes the place.
        if (stored.recordedAt == record.recordedAt &&
            !TessalDevelopmentTaskText::equal(stored.contentHash, record.contentHash)) {
            throw TessalDevelopmentTaskStateError("The moved file has conflicting saved content evidence.");
        }
        if (stored.recordedAt > record.recordedAt) continue;
        // The saved mark survives a merge whichever side holds it, so a newer unchanged record
        // does not erase it.
        const bool saved =
            stored.status == TessalDevelopmentFileStatus::saved || record.status == TessalDevelopmentFileStatus::saved;
        record.status = saved ? TessalDevelopmentFileStatus::saved : TessalDevelopmentFileStatus::unchanged;
        found->second = std::move(record);
    }
    std::vector<TessalDevelopmentFileProgress> result;
    result.reserve(table.size());
    // The table is ordered by normalized keys, which can differ from the order of the paths as
    // written, so the list is sorted again below.
    for (auto& [key, record] : table) result.push_back(std::move(record));
    // Code point order of UTF-8 text is its byte order.
    std::sort(result.begin(), result.end(), [](const auto& lhs, const auto& rhs) { return lhs.path < rhs.path; });
    return result;
}

}  // namespace

bool TessalDevelopmentTaskFileEvidence::operator==(const TessalDevelopmentTaskFileEvidence& other) const {
    return files == other.files && operations == other.operations && intents == other.intents;
}

void TessalDevelopmentTaskFileEvidence::recordIntent(const TessalDevelopmentFileOperationIntent& intent) {
    intent.validate();
    for (auto& stored : intents) {
        if (stored.id != intent.id) continue;
        // An id stands for one operation: only its disposition may advance. Pending to completed
        // passes, while completed back to pending throws with the stored intent untouched.
        if (!(stored.identity == intent.identity) || !samePaths(stored.paths, intent.paths) ||
            !mayMove(stored.disposition, intent.disposition)) {
            throw TessalDevelopmentTaskStateError("The file operation has conflicting saved recovery metadata.");
        }
        stored = intent;
        return;
    }
    // Reached only for a new id, so known intents can still be updated when the list is full.
    if (intents.size() >= TessalDevelopmentTaskLimits::maximumFileOperations) {
        throw TessalDevelopmentTaskStateError("The file-operation recovery allowance is exhausted.");
    }
    intents.push_back(intent);
}

void TessalDevelopmentTaskFileEvidence::record(const TessalDevelopmentFileOperationEvidence& evidence) {
    evidence.validate();
    TessalDevelopmentTaskFileEvidence candidate = *this;
    auto found = std::find_if(candidate.operations.begin(), candidate.operations.end(),
                              [&](const auto& stored) { return stored.id == evidence.id; });
    if (found != candidate.operations.end()) {
        if (!(*found == evidence))
            throw TessalDevelopmentTaskStateError("The saved file operation has conflicting outcomes.");
    } else {
        if (candidate.operations.size() >= TessalDevelopmentTaskLimits::maximumFileOperations) {
            throw TessalDevelopmentTaskStateError("The file-operation evidence allowance is exhausted.");
        }
        candidate.operations.push_back(evidence);
    }
    // Runs for a repeated operation too, so file records added since it was first recorded are
    // carried through it as well.
    candidate.reconcile();
    *this = std::move(candidate);
}

void TessalDevelopmentTaskFileEvidence::reconcile() {
    auto ordered = operations;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& lhs, const auto& rhs) { return lhs.recordedAt < rhs.recordedAt; });
    // Moves do not commute: a to b and then b to c takes a file from a to c, the other order
    // leaves it at b. After sorting, equal times are neighbours, so this one pass finds every tie.
    for (std::size_t index = 1; index < ordered.size(); ++index) {
        if (ordered[index - 1].recordedAt == ordered[index].recordedAt) {
            throw TessalDevelopmentTaskStateError("File operations disagree without a reliable execution order.");
        }
    }
    auto records = files;
    for (const auto& operation : ordered) {
        operation.validate();
        records = remapped(records, operation);
    }
    // Assigned only after all steps that can refuse the evidence, so a throw leaves the files and
    // operations matching as before.
    files = std::move(records);
    operations = std::move(ordered);
}

}  // namespace tessal
