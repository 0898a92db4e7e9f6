/*
 * Compares journal records, tells settled ones from open ones, checks their contents and converts
 * them to and from JSON. Decoding only establishes that members exist with the right types; it
 * does not call the validation, which a loader has to run afterwards. Validation first checks the
 * reviewed operation and its archived changes, then holds a result, if there is one, against that
 * operation.
 */
#include "Development/FileOperations/TessalProjectFileJournalRecord.h"

#include <nlohmann/json.hpp>

#include "Development/Basics/DevelopmentError.h"
#include "Development/FileOperations/FileOperationText.h"
#include "Platform/FileURL.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr const char* kInvalidEvidence = "The file-operation history contains invalid paths or incomplete evidence.";
constexpr const char* kMismatchedResult = "The file-operation result does not match its reviewed request.";

// Two absent values match, and one absent value never matches a present one. This lets an
// operation without a destination agree with a result that has none either.
bool equalOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return file_operation_text::equal(*a, *b);
}

}  // namespace

bool TessalProjectFileJournalIdentity::operator==(const TessalProjectFileJournalIdentity& other) const {
    return file_operation_text::equal(rootPath, other.rootPath) && operation == other.operation;
}

// A result settles the record whatever the phase says: started with a result is final, started
// without one is still open.
bool TessalProjectFileJournalRecord::isUnresolved() const {
    return (state.phase == TessalProjectFileOperationPhase::started ||
            state.phase == TessalProjectFileOperationPhase::uncertain) &&
           !state.result;
}

// The limit counts bytes, not characters. Dots are refused only as a whole piece, so "src/../x"
// fails while "src/a..b" passes. Pieces are checked one by one because a single ".." would let the
// path climb out of the folder it is relative to.
bool TessalProjectFileJournalRecord::validPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.size() > maximumPathBytes) return false;
    if (!text::isValidUtf8(path)) return false;
    for (const auto& piece : text::split(path, "/")) {
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (text::containsControlCharacters(piece)) return false;
    }
    return true;
}

// Rules run in a fixed order and the first broken one throws, so later checks may rely on earlier
// ones. Problems in the operation, the archived changes or the phase give the first message; a
// result that disagrees with the request gives the second.
void TessalProjectFileJournalRecord::validate(const TessalProjectFileJournalRecord& record) {
    const auto& operation = record.identity.operation;
    const auto paths = operation.request.paths();
    const auto& entries = operation.snapshot.entries;
    auto evidence = [&](bool holds) {
        if (!holds) throw DevelopmentError(kInvalidEvidence);
    };
    evidence(validPath(paths.sourcePath));
    // A Trash operation has no destination to require; for the other kinds a missing destination
    // fails just like an invalid one.
    if (operation.request.kind() != TessalProjectFileOperationKind::trash) {
        evidence(paths.destinationPath && validPath(*paths.destinationPath));
    }
    // Must stay ahead of the next check, since calling front() on an empty vector is undefined.
    evidence(!entries.empty() && entries.size() <= maximumEntries);
    // The inspected item itself comes first, and its path relative to itself is empty.
    evidence(entries.front().relativePath.empty());
    for (const auto& entry : entries) {
        // validPath refuses an empty path, so the entry for the item itself has to be passed over
        // here.
        if (!entry.relativePath.empty()) evidence(validPath(entry.relativePath));
    }
    evidence(record.archivedChanges.size() <= maximumArchivedChanges);
    for (const auto& change : record.archivedChanges) {
        evidence(validPath(change.path));
        // An archived change must belong to the source or lie below it, under the case rule
        // recorded in the snapshot. With source "src/a", a change at "src/a/b.cpp" passes and one
        // at "src/ab.cpp" fails.
        evidence(TessalProjectFileOperationImpact::contains(paths.sourcePath, change.path,
                                                            operation.snapshot.isCaseSensitive));
        evidence(change.after.size() <= maximumChangeTextBytes);
        evidence(!change.before || change.before->size() <= maximumChangeTextBytes);
    }
    // Success without a result is refused; in the other phases a record may lack one, and then
    // validation ends at the next line.
    evidence(record.state.phase != TessalProjectFileOperationPhase::succeeded || record.state.result.has_value());
    if (!record.state.result) return;
    const auto& result = *record.state.result;
    auto matches = [&](bool holds) {
        if (!holds) throw DevelopmentError(kMismatchedResult);
    };
    matches(result.id == operation.id);
    matches(result.kind == operation.request.kind());
    matches(file_operation_text::equal(result.impact.paths.sourcePath, paths.sourcePath));
    // Compared as optionals, so a destination present on one side only is a mismatch.
    matches(equalOptional(result.impact.paths.destinationPath, paths.destinationPath));
    for (const auto& path : result.impact.affectedFilePaths) matches(validPath(path));
    matches(!result.recoveryURL || file_url::isFileURL(*result.recoveryURL));
}

void to_json(Json& json, const TessalProjectFileJournalState& state) {
    json::ObjectWriter out(4);
    out.add("phase", json::encode(state.phase));
    if (state.result) out.add("result", json::encode(*state.result));
    // The coding has to stay the same as in the decoder below, or dates would shift on each load.
    out.add("updatedAt", json::dateJson(state.updatedAt, JsonDateCoding::referenceSeconds));
    if (state.stagedURL) out.add("stagedURL", Json(*state.stagedURL));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileJournalState& state) {
    json::requireObject(json);
    state.phase = json::requiredMember<TessalProjectFileOperationPhase>(json, "phase");
    state.result = json::optionalMember<TessalProjectFileOperationResult>(json, "result");
    state.updatedAt =
        json::asDate(json::requiredValue(json, "updatedAt"), "updatedAt", JsonDateCoding::referenceSeconds);
    state.stagedURL = optionalURL(json, "stagedURL");
}

void to_json(Json& json, const TessalProjectFileJournalRecord& record) {
    json::ObjectWriter identity(2);
    identity.add("rootPath", Json(record.identity.rootPath));
    identity.add("operation", json::encode(record.identity.operation));
    json::ObjectWriter out(3);
    out.add("identity", identity.take());
    out.add("state", json::encode(record.state));
    out.add("archivedChanges", json::encodeArray(record.archivedChanges));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileJournalRecord& record) {
    json::requireObject(json);
    const Json& identity = json::requiredValue(json, "identity");
    // The identity is a nested object without a converter of its own here, so its two members are
    // read in place, mirroring the encoder above.
    json::inside("identity", [&] {
        json::requireObject(identity);
        record.identity.rootPath = json::requiredString(identity, "rootPath");
        record.identity.operation = json::requiredMember<TessalPreparedProjectFileOperation>(identity, "operation");
    });
    record.state = json::requiredMember<TessalProjectFileJournalState>(json, "state");
    record.archivedChanges =
        json::decodeArray<DevelopmentChange>(json::requiredValue(json, "archivedChanges"), "archivedChanges");
}

}  // namespace tessal
