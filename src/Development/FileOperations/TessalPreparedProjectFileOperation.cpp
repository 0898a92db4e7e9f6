/*
 * Derives the affected paths of a prepared file operation from its request and snapshot, and
 * converts the operation to and from JSON. The impact combines the request's paths with the
 * per-file list and the case sensitivity recorded in the snapshot, so none of it reads the disk
 * again.
 */
#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"

namespace tessal {

std::vector<std::string> TessalPreparedProjectFileOperation::affectedFilePaths() const {
    auto destination = destinationPath();
    const std::string& source = sourcePath();
    std::vector<std::string> paths;
    for (const auto& entry : snapshot.entries) {
        if (entry.isDirectory) continue;
        // The entry with an empty relative path is the item itself and gets no slash. Moving
        // folder a to b with a file x.txt inside gives a/x.txt and then b/x.txt; moving the file
        // a.txt alone gives just its two paths.
        std::string suffix = entry.relativePath.empty() ? std::string() : "/" + entry.relativePath;
        paths.push_back(source + suffix);
        if (destination) paths.push_back(*destination + suffix);
    }
    return paths;
}

TessalProjectFileOperationImpact TessalPreparedProjectFileOperation::impact() const {
    return {request.paths(), affectedFilePaths(), snapshot.isCaseSensitive};
}

void to_json(Json& json, const TessalPreparedProjectFileOperation& operation) {
    json::ObjectWriter out(4);
    out.add("id", Json(operation.id.text()));
    out.add("request", json::encode(operation.request));
    out.add("snapshot", json::encode(operation.snapshot));
    out.add("preparedAt", json::dateJson(operation.preparedAt, JsonDateCoding::referenceSeconds));
    json = out.take();
}

void from_json(const Json& json, TessalPreparedProjectFileOperation& operation) {
    json::requireObject(json);
    operation.id = json::requiredUuid(json, "id");
    operation.request = json::requiredMember<TessalProjectFileOperationRequest>(json, "request");
    operation.snapshot = json::requiredMember<TessalProjectFileSnapshot>(json, "snapshot");
    // Must use the same date coding as to_json, or a stored time would be read as a different one.
    operation.preparedAt =
        json::asDate(json::requiredValue(json, "preparedAt"), "preparedAt", JsonDateCoding::referenceSeconds);
}

}  // namespace tessal
