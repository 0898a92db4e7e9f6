/*
 * Turns a file record into JSON and back, and computes the content digest stored in it. The writer
 * and the reader share four key names, two status words and one date coding, so a change to one of
 * them needs the same change in the other, or saved records no longer read back.
 */
#include "TessalCore/TaskState/TessalDevelopmentFileProgress.h"

#include <nlohmann/json.hpp>

#include "Platform/Crypto.h"
#include "Platform/JsonCoding.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {

std::string TessalDevelopmentFileProgress::hash(std::string_view content) { return crypto::sha256Hex(content); }

bool TessalDevelopmentFileProgress::operator==(const TessalDevelopmentFileProgress& other) const {
    return status == other.status && recordedAt == other.recordedAt &&
           TessalDevelopmentTaskText::equal(path, other.path) &&
           TessalDevelopmentTaskText::equal(contentHash, other.contentHash);
}

std::string_view toRaw(TessalDevelopmentFileStatus status) {
    // Any value other than saved is written as "unchanged", so a third status would need its own
    // word here and its own case in the reader's lambda.
    return status == TessalDevelopmentFileStatus::saved ? "saved" : "unchanged";
}

void to_json(Json& json, const TessalDevelopmentFileProgress& file) {
    json::ObjectWriter writer(4);
    writer.add("path", file.path);
    writer.add("contentHash", file.contentHash);
    writer.add("status", std::string(toRaw(file.status)));
    writer.add("recordedAt", json::dateJson(file.recordedAt, JsonDateCoding::referenceSeconds));
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentFileProgress& file) {
    json::requireObject(json);
    // Fields are filled in one after another; if a later one throws, the target keeps those
    // already replaced.
    file.path = json::requiredString(json, "path");
    file.contentHash = json::requiredString(json, "contentHash");
    file.status = json::asEnum<TessalDevelopmentFileStatus>(
        json::requiredValue(json, "status"), "status",
        [](std::string_view raw) -> std::optional<TessalDevelopmentFileStatus> {
            if (raw == "saved") return TessalDevelopmentFileStatus::saved;
            if (raw == "unchanged") return TessalDevelopmentFileStatus::unchanged;
            return std::nullopt;
        });
    file.recordedAt =
        json::asDate(json::requiredValue(json, "recordedAt"), "recordedAt", JsonDateCoding::referenceSeconds);
}

}  // namespace tessal
