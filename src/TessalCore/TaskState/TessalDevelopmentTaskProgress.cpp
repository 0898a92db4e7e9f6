/*
 * Compares the evidence records of a saved task and converts them to and from JSON. Free texts are
 * compared through TessalDevelopmentTaskText::equal, the other fields by their own equality.
 * Reading demands every member except the two file-operation lists and fails on an unknown status
 * or an exit code that does not fit its type. Sizes, counts and hashes are not judged here; that
 * is left to the task state's validation, which runs on the decoded values.
 */
#include "TessalCore/TaskState/TessalDevelopmentTaskProgress.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

// Order counts: the lists "a", "b" and "b", "a" are different.
bool equalTexts(const std::vector<std::string>& lhs, const std::vector<std::string>& rhs) {
    if (lhs.size() != rhs.size()) return false;
    for (std::size_t index = 0; index < lhs.size(); ++index) {
        if (!TessalDevelopmentTaskText::equal(lhs[index], rhs[index])) return false;
    }
    return true;
}

// Shared by checks and integrations, so both read the date the same way. The writers below use the
// same referenceSeconds coding; changing one side alone would shift every saved time.
Date dateMember(const Json& json) {
    return json::asDate(json::requiredValue(json, "recordedAt"), "recordedAt", JsonDateCoding::referenceSeconds);
}

}  // namespace

// Continuing a task uses this equality to skip checks that are already merged. A field added to
// the struct has to be compared here too, or two checks that differ only in it count as one.
bool TessalDevelopmentCheckProgress::operator==(const TessalDevelopmentCheckProgress& other) const {
    return result == other.result && recordedAt == other.recordedAt &&
           TessalDevelopmentTaskText::equal(command, other.command) &&
           TessalDevelopmentTaskText::equal(summary, other.summary);
}

// When two checkpoints hold the same action with the same time, this decides between a plain
// repeat and a conflict that stops the continuation, so every field takes part.
bool TessalDevelopmentIntegrationProgress::operator==(const TessalDevelopmentIntegrationProgress& other) const {
    return status == other.status && recordedAt == other.recordedAt && identity == other.identity &&
           TessalDevelopmentTaskText::equal(summary, other.summary);
}

bool TessalDevelopmentTaskContext::operator==(const TessalDevelopmentTaskContext& other) const {
    return TessalDevelopmentTaskText::equal(summary, other.summary) && equalTexts(guidance, other.guidance) &&
           equalTexts(decisions, other.decisions);
}

std::string_view toRaw(TessalDevelopmentIntegrationStatus status) {
    switch (status) {
        case TessalDevelopmentIntegrationStatus::started:
            return "started";
        case TessalDevelopmentIntegrationStatus::succeeded:
            return "succeeded";
        case TessalDevelopmentIntegrationStatus::failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators, as the switch returns for each of them.
    return "started";
}

void to_json(Json& json, const TessalDevelopmentCheckProgress& check) {
    // The number given to each ObjectWriter is the most members that are added to it, optional
    // ones included; keep the two in step when a member is added.
    json::ObjectWriter result(2);
    result.add("exitCode", check.result.exitCode);
    result.add("timedOut", check.result.timedOut);
    json::ObjectWriter writer(4);
    writer.add("command", check.command);
    writer.add("result", result.take());
    writer.add("summary", check.summary);
    writer.add("recordedAt", json::dateJson(check.recordedAt, JsonDateCoding::referenceSeconds));
    json = writer.take();
}

// Fills the record field by field, so a throw part-way leaves it half read and fit only to be
// discarded.
void from_json(const Json& json, TessalDevelopmentCheckProgress& check) {
    json::requireObject(json);
    check.command = json::requiredString(json, "command");
    const Json& result = json::requireObject(json::requiredValue(json, "result"), "result");
    const std::int64_t exitCode = json::requiredInt(result, "exitCode", "result");
    // The number is read as 64 bits and checked before the cast, because the cast alone would
    // change it silently: 4294967296 would become 0, the usual code for success.
    if (exitCode < std::numeric_limits<std::int32_t>::min() || exitCode > std::numeric_limits<std::int32_t>::max()) {
        json::fail("result.exitCode", "The exit code is outside the 32-bit range.");
    }
    check.result.exitCode = static_cast<std::int32_t>(exitCode);
    check.result.timedOut = json::requiredBool(result, "timedOut", "result");
    check.summary = json::requiredString(json, "summary");
    check.recordedAt = dateMember(json);
}

void to_json(Json& json, const TessalDevelopmentIntegrationProgress& integration) {
    json::ObjectWriter writer(4);
    writer.add("identity", Json(integration.identity));
    writer.add("status", std::string(toRaw(integration.status)));
    writer.add("summary", integration.summary);
    writer.add("recordedAt", json::dateJson(integration.recordedAt, JsonDateCoding::referenceSeconds));
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentIntegrationProgress& integration) {
    json::requireObject(json);
    integration.identity = json::requiredMember<TessalDevelopmentIntegrationIdentity>(json, "identity");
    integration.status = json::asEnum<TessalDevelopmentIntegrationStatus>(
        json::requiredValue(json, "status"), "status",
        [](std::string_view raw) -> std::optional<TessalDevelopmentIntegrationStatus> {
            // These words must stay the ones toRaw() writes. A new status needs a line in both
            // places, or tasks saved with it cannot be read back. The match is case-sensitive, and
            // nullopt marks a word that is no status.
            if (raw == "started") return TessalDevelopmentIntegrationStatus::started;
            if (raw == "succeeded") return TessalDevelopmentIntegrationStatus::succeeded;
            if (raw == "failed") return TessalDevelopmentIntegrationStatus::failed;
            return std::nullopt;
        });
    integration.summary = json::requiredString(json, "summary");
    integration.recordedAt = dateMember(json);
}

void to_json(Json& json, const TessalDevelopmentTaskContext& context) {
    json::ObjectWriter writer(3);
    writer.add("guidance", Json(context.guidance));
    writer.add("decisions", Json(context.decisions));
    writer.add("summary", context.summary);
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentTaskContext& context) {
    json::requireObject(json);
    // All three members are required even when they hold nothing, which is why the writer adds
    // them without a condition.
    context.guidance = json::asStringArray(json::requiredValue(json, "guidance"), "guidance");
    context.decisions = json::asStringArray(json::requiredValue(json, "decisions"), "decisions");
    context.summary = json::requiredString(json, "summary");
}

void to_json(Json& json, const TessalDevelopmentTaskProgress& progress) {
    json::ObjectWriter writer(6);
    writer.add("files", json::encodeArray(progress.fileEvidence.files));
    writer.add("checks", json::encodeArray(progress.checks));
    writer.add("integrations", json::encodeArray(progress.integrations));
    writer.add("context", Json(progress.context));
    // Leaving out an empty list loses nothing, because the reader turns a missing member into an
    // empty list again.
    if (!progress.fileEvidence.operations.empty()) {
        writer.add("fileOperations", json::encodeArray(progress.fileEvidence.operations));
    }
    if (!progress.fileEvidence.intents.empty()) {
        writer.add("fileOperationIntents", json::encodeArray(progress.fileEvidence.intents));
    }
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentTaskProgress& progress) {
    json::requireObject(json);
    // Unlike the file operations, these lists must be present: an empty "files" array is read, a
    // missing one fails.
    progress.fileEvidence.files =
        json::decodeArray<TessalDevelopmentFileProgress>(json::requiredValue(json, "files"), "files");
    progress.checks = json::decodeArray<TessalDevelopmentCheckProgress>(json::requiredValue(json, "checks"), "checks");
    progress.integrations = json::decodeArray<TessalDevelopmentIntegrationProgress>(
        json::requiredValue(json, "integrations"), "integrations");
    progress.context = json::requiredMember<TessalDevelopmentTaskContext>(json, "context");
    // Cleared first because both members may be absent; otherwise decoding into an object that
    // already holds data would keep its old operations and intents.
    progress.fileEvidence.operations.clear();
    progress.fileEvidence.intents.clear();
    if (const Json* operations = json::optionalValue(json, "fileOperations")) {
        progress.fileEvidence.operations =
            json::decodeArray<TessalDevelopmentFileOperationEvidence>(*operations, "fileOperations");
    }
    if (const Json* intents = json::optionalValue(json, "fileOperationIntents")) {
        progress.fileEvidence.intents =
            json::decodeArray<TessalDevelopmentFileOperationIntent>(*intents, "fileOperationIntents");
    }
}

}  // namespace tessal
