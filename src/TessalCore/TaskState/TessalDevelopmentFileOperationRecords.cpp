/*
 * Compares, checks and codes the saved records of file operations. An intent carries the tool call
 * and its state, an evidence the effect and the time; both rest on the same path rules, because an
 * intent is validated by building a temporary evidence from it. Decoding does not run these rules,
 * so whoever reads a record must call validate() before relying on its paths. An effect is held
 * either complete or as paths alone, and that difference is kept through comparison and JSON.
 */
#include "TessalCore/TaskState/TessalDevelopmentFileOperationRecords.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "Platform/PathContainment.h"
#include "Platform/Text.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStateError.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

// Two absent values are equal, and an absent one never equals a present one, not even an empty
// text. After the first test, checking lhs is enough to know that both hold a value.
bool equalOptional(const std::optional<std::string>& lhs, const std::optional<std::string>& rhs) {
    if (lhs.has_value() != rhs.has_value()) return false;
    return !lhs || TessalDevelopmentTaskText::equal(*lhs, *rhs);
}

bool equalPaths(const TessalProjectFileOperationPaths& lhs, const TessalProjectFileOperationPaths& rhs) {
    return TessalDevelopmentTaskText::equal(lhs.sourcePath, rhs.sourcePath) &&
           equalOptional(lhs.destinationPath, rhs.destinationPath);
}

bool equalImpacts(const TessalProjectFileOperationImpact& lhs, const TessalProjectFileOperationImpact& rhs) {
    if (lhs.isCaseSensitive != rhs.isCaseSensitive || !equalPaths(lhs.paths, rhs.paths)) return false;
    if (lhs.affectedFilePaths.size() != rhs.affectedFilePaths.size()) return false;
    // The size test above makes indexing rhs valid. Order counts: the same files listed in another
    // order make the impacts unequal.
    for (std::size_t index = 0; index < lhs.affectedFilePaths.size(); ++index) {
        if (!TessalDevelopmentTaskText::equal(lhs.affectedFilePaths[index], rhs.affectedFilePaths[index])) return false;
    }
    return true;
}

[[noreturn]] void refuse(const char* message) { throw TessalDevelopmentTaskStateError(message); }

// Indexed by the enumerator's number, so the order here must match the declaration of
// TessalDevelopmentFileOperationDisposition. Swapping two texts would change the meaning of
// records already saved.
constexpr std::string_view kDispositionTexts[] = {"pending", "notPerformed", "completed", "declined"};

}  // namespace

bool TessalDevelopmentIntegrationIdentity::operator==(const TessalDevelopmentIntegrationIdentity& other) const {
    return TessalDevelopmentTaskText::equal(toolName, other.toolName) &&
           TessalDevelopmentTaskText::equal(argumentsHash, other.argumentsHash);
}

std::string_view toRaw(TessalDevelopmentFileOperationDisposition disposition) {
    return kDispositionTexts[static_cast<int>(disposition)];
}

// Gives callers the source and destination whichever form is held, so they need not look inside
// the variant. The reference points into this object and is valid only while its value is
// unchanged.
const TessalProjectFileOperationPaths& TessalDevelopmentFileOperationImpact::paths() const {
    if (const auto* complete = std::get_if<TessalProjectFileOperationImpact>(&value)) return complete->paths;
    return std::get<TessalProjectFileOperationPaths>(value);
}

bool TessalDevelopmentFileOperationImpact::operator==(const TessalDevelopmentFileOperationImpact& other) const {
    // A complete impact never equals a legacy one, even with the same paths. This test also
    // guarantees that the std::get calls below find the same alternative on both sides.
    if (value.index() != other.value.index()) return false;
    if (isComplete()) {
        return equalImpacts(std::get<TessalProjectFileOperationImpact>(value),
                            std::get<TessalProjectFileOperationImpact>(other.value));
    }
    return equalPaths(paths(), other.paths());
}

bool TessalDevelopmentFileOperationIntent::operator==(const TessalDevelopmentFileOperationIntent& other) const {
    return id == other.id && disposition == other.disposition && identity == other.identity &&
           equalPaths(paths, other.paths);
}

bool TessalDevelopmentFileOperationEvidence::operator==(const TessalDevelopmentFileOperationEvidence& other) const {
    return id == other.id && kind == other.kind && recordedAt == other.recordedAt && impact == other.impact;
}

bool TessalDevelopmentFileOperationEvidence::isSafePath(std::string_view path) {
    if (!TessalDevelopmentTaskText::isValid(path, 4096, false)) return false;
    if (path.front() == '/' || path.front() == '~') return false;
    // The split exposes components that a look at the first character would miss: "src/../x",
    // "src//x" and "src/" are all refused, while "src/a.txt" passes. A name that merely contains
    // dots, such as "..x", is allowed.
    for (const auto& component : text::split(path, "/")) {
        if (component.empty() || component == "." || component == "..") return false;
    }
    return true;
}

// Checks run from the source path through the affected files and the time to the destination, and
// the first failure throws. What the destination must be depends on the kind: absent for Trash,
// present for everything else.
void TessalDevelopmentFileOperationEvidence::validate() const {
    constexpr const char* unsafe = "A saved file operation has an unsafe project path.";
    const auto& operationPaths = impact.paths();
    if (!isSafePath(operationPaths.sourcePath)) refuse(unsafe);
    // Only a complete impact lists affected files; a legacy one has nothing more to check at this
    // point.
    if (const auto* complete = std::get_if<TessalProjectFileOperationImpact>(&impact.value)) {
        for (const auto& affected : complete->affectedFilePaths) {
            if (!isSafePath(affected)) refuse(unsafe);
        }
    }
    // Infinity and NaN are ruled out, as JSON has no number for them.
    if (!std::isfinite(recordedAt.referenceSeconds())) refuse("The file operation has an invalid recording time.");
    if (kind == TessalProjectFileOperationKind::trash) {
        if (operationPaths.destinationPath) refuse("A saved Trash action cannot target another project path.");
        // Trash ends here because the remaining rules all concern a destination.
        return;
    }
    if (!operationPaths.destinationPath) refuse("A saved move or rename needs its destination path.");
    const std::string& destination = *operationPaths.destinationPath;
    if (!isSafePath(destination)) refuse(unsafe);
    const std::string& source = operationPaths.sourcePath;
    // Moving "src" to "src/old" is refused: the folder would have to become its own child. The
    // argument order matters, since moving "src/old/a" to "src/a" is a legitimate step outwards.
    if (paths::isWithin(destination, source)) {
        refuse("A saved move cannot place an item inside itself.");
    }
}

// The tool identity is checked first because the kind of operation is derived from the tool name
// below.
void TessalDevelopmentFileOperationIntent::validate() const {
    const bool knownTool =
        identity.toolName == "move_item" || identity.toolName == "rename_item" || identity.toolName == "trash_item";
    if (!knownTool || !TessalDevelopmentTaskText::isHash64(identity.argumentsHash)) {
        refuse("The saved file operation has an invalid tool identity.");
    }
    // A throwaway evidence lets the intent share the path rules, so a rule added to the evidence
    // applies to intents as well.
    TessalDevelopmentFileOperationEvidence evidence;
    evidence.id = id;
    // A rename is checked as a move, since both need a destination and neither may place an item
    // inside itself.
    evidence.kind = identity.toolName == "trash_item" ? TessalProjectFileOperationKind::trash
                                                      : TessalProjectFileOperationKind::move;
    // The intent holds only paths, with no list of affected files, so the legacy form fits it.
    evidence.impact = TessalDevelopmentFileOperationImpact::legacy(paths);
    // Any finite time would do: it only has to pass the time check and is never stored.
    evidence.recordedAt = Date::fromUnixSeconds(0);
    evidence.validate();
}

void to_json(Json& json, const TessalDevelopmentIntegrationIdentity& identity) {
    json::ObjectWriter writer(2);
    writer.add("toolName", identity.toolName);
    writer.add("argumentsHash", identity.argumentsHash);
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentIntegrationIdentity& identity) {
    json::requireObject(json);
    identity.toolName = json::requiredString(json, "toolName");
    identity.argumentsHash = json::requiredString(json, "argumentsHash");
}

void to_json(Json& json, const TessalDevelopmentFileOperationIntent& intent) {
    json::ObjectWriter writer(4);
    writer.add("id", intent.id.text());
    writer.add("identity", Json(intent.identity));
    writer.add("paths", Json(intent.paths));
    writer.add("disposition", std::string(toRaw(intent.disposition)));
    json = writer.take();
}

// Fills the record without judging it: the tool name, hash and paths are taken as they come and
// are checked only by validate().
void from_json(const Json& json, TessalDevelopmentFileOperationIntent& intent) {
    json::requireObject(json);
    intent.id = json::requiredUuid(json, "id");
    intent.identity = json::requiredMember<TessalDevelopmentIntegrationIdentity>(json, "identity");
    intent.paths = json::requiredMember<TessalProjectFileOperationPaths>(json, "paths");
    intent.disposition = json::asEnum<TessalDevelopmentFileOperationDisposition>(
        json::requiredValue(json, "disposition"), "disposition",
        [](std::string_view raw) -> std::optional<TessalDevelopmentFileOperationDisposition> {
            // The bound must equal the number of entries in kDispositionTexts. A larger one would
            // read past the table, a smaller one would leave the last texts unreadable. The index
            // found is cast straight back to the enumerator, the reverse of toRaw, so "completed"
            // at index 2 gives the third one.
            for (int index = 0; index < 4; ++index) {
                if (kDispositionTexts[index] == raw)
                    return static_cast<TessalDevelopmentFileOperationDisposition>(index);
            }
            return std::nullopt;
        });
}

void to_json(Json& json, const TessalDevelopmentFileOperationEvidence& evidence) {
    json::ObjectWriter writer(4);
    writer.add("id", evidence.id.text());
    writer.add("kind", Json(evidence.kind));
    // The member name records which form was held: a complete impact goes under "impact", bare
    // paths under "paths". Reading and writing again thus keeps a legacy record legacy instead of
    // making it look as if its affected files were known.
    if (const auto* complete = std::get_if<TessalProjectFileOperationImpact>(&evidence.impact.value)) {
        writer.add("impact", Json(*complete));
    } else {
        writer.add("paths", Json(evidence.impact.paths()));
    }
    // Reader and writer must name the same date coding, because the stored value does not say
    // which one was used.
    writer.add("recordedAt", json::dateJson(evidence.recordedAt, JsonDateCoding::referenceSeconds));
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentFileOperationEvidence& evidence) {
    json::requireObject(json);
    evidence.id = json::requiredUuid(json, "id");
    evidence.kind = json::requiredMember<TessalProjectFileOperationKind>(json, "kind");
    evidence.recordedAt =
        json::asDate(json::requiredValue(json, "recordedAt"), "recordedAt", JsonDateCoding::referenceSeconds);
    // Without "impact" the record must have "paths"; it is then kept as legacy, and isComplete()
    // reports false.
    if (json::has(json, "impact")) {
        evidence.impact = TessalDevelopmentFileOperationImpact::complete(
            json::requiredMember<TessalProjectFileOperationImpact>(json, "impact"));
    } else {
        evidence.impact = TessalDevelopmentFileOperationImpact::legacy(
            json::requiredMember<TessalProjectFileOperationPaths>(json, "paths"));
    }
}

}  // namespace tessal
