#include "Development/FileOperations/TessalProjectFileOperationRequest.h"

#include <array>
#include <nlohmann/json.hpp>

#include "Development/FileOperations/FileOperationText.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using file_operation_text::equal;

constexpr std::array<std::pair<TessalProjectFileOperationKind, std::string_view>, 3> kKinds = {{
    {TessalProjectFileOperationKind::move, "move"},
    {TessalProjectFileOperationKind::rename, "rename"},
    {TessalProjectFileOperationKind::trash, "trash"},
}};

bool equalOptionalPath(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return equal(*a, *b);
}

}  // namespace

std::string_view toRaw(TessalProjectFileOperationKind kind) { return json::rawOf(kKinds, kind); }

std::optional<TessalProjectFileOperationKind> kindFromRaw(std::string_view raw) { return json::fromRawIn(kKinds, raw); }

bool TessalProjectFileMoveRequest::operator==(const TessalProjectFileMoveRequest& other) const {
    return equal(sourcePath, other.sourcePath) && equal(destinationPath, other.destinationPath);
}

bool TessalProjectFileRenameRequest::operator==(const TessalProjectFileRenameRequest& other) const {
    return equal(path, other.path) && equal(newName, other.newName);
}

bool TessalProjectFileTrashRequest::operator==(const TessalProjectFileTrashRequest& other) const {
    return equal(path, other.path);
}

bool TessalProjectFileOperationPaths::operator==(const TessalProjectFileOperationPaths& other) const {
    return equal(sourcePath, other.sourcePath) && equalOptionalPath(destinationPath, other.destinationPath);
}

TessalProjectFileOperationRequest TessalProjectFileOperationRequest::move(std::string sourcePath,
                                                                          std::string destinationPath) {
    return Value(TessalProjectFileMoveRequest{std::move(sourcePath), std::move(destinationPath)});
}

TessalProjectFileOperationRequest TessalProjectFileOperationRequest::rename(std::string path, std::string newName) {
    return Value(TessalProjectFileRenameRequest{std::move(path), std::move(newName)});
}

TessalProjectFileOperationRequest TessalProjectFileOperationRequest::trash(std::string path) {
    return Value(TessalProjectFileTrashRequest{std::move(path)});
}

TessalProjectFileOperationKind TessalProjectFileOperationRequest::kind() const {
    switch (value_.index()) {
        case 0:
            return TessalProjectFileOperationKind::move;
        case 1:
            return TessalProjectFileOperationKind::rename;
        default:
            return TessalProjectFileOperationKind::trash;
    }
}

const std::string& TessalProjectFileOperationRequest::sourcePath() const {
    if (auto* move = std::get_if<TessalProjectFileMoveRequest>(&value_)) return move->sourcePath;
    if (auto* rename = std::get_if<TessalProjectFileRenameRequest>(&value_)) return rename->path;
    return std::get<TessalProjectFileTrashRequest>(value_).path;
}

TessalProjectFileOperationPaths TessalProjectFileOperationRequest::paths() const {
    if (auto* move = std::get_if<TessalProjectFileMoveRequest>(&value_)) {
        return {move->sourcePath, move->destinationPath};
    }
    if (auto* rename = std::get_if<TessalProjectFileRenameRequest>(&value_)) {
        return {rename->path, parentPath(rename->path, rename->newName)};
    }
    return {std::get<TessalProjectFileTrashRequest>(value_).path, std::nullopt};
}

std::string TessalProjectFileOperationRequest::parentPath(std::string_view path, std::string_view name) {
    // As the platform removes a last path component: trailing "/" first, then the
    // component, then the "/" before it; a path at the file-system root keeps "/".
    std::string_view rest = path;
    while (rest.size() > 1 && rest.back() == '/') rest.remove_suffix(1);
    auto slash = rest.rfind('/');
    std::string_view folder;
    if (slash != std::string_view::npos) {
        folder = rest.substr(0, slash);
        while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
        if (folder.empty()) folder = "/";
    }
    if (folder.empty()) return std::string(name);
    if (folder == "/") return "/" + std::string(name);
    return std::string(folder) + "/" + std::string(name);
}

void to_json(Json& json, const TessalProjectFileOperationKind& kind) { json = std::string(toRaw(kind)); }

void from_json(const Json& json, TessalProjectFileOperationKind& kind) {
    kind = json::asEnum<TessalProjectFileOperationKind>(json, "", kindFromRaw);
}

void to_json(Json& json, const TessalProjectFileMoveRequest& request) {
    json::ObjectWriter out(2);
    out.add("sourcePath", Json(request.sourcePath));
    out.add("destinationPath", Json(request.destinationPath));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileMoveRequest& request) {
    json::requireObject(json);
    request.sourcePath = json::requiredString(json, "sourcePath");
    request.destinationPath = json::requiredString(json, "destinationPath");
}

void to_json(Json& json, const TessalProjectFileOperationPaths& paths) {
    json::ObjectWriter out(2);
    out.add("sourcePath", Json(paths.sourcePath));
    if (paths.destinationPath) out.add("destinationPath", Json(*paths.destinationPath));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileOperationPaths& paths) {
    json::requireObject(json);
    paths.sourcePath = json::requiredString(json, "sourcePath");
    paths.destinationPath = json::optionalString(json, "destinationPath");
}

void to_json(Json& json, const TessalProjectFileOperationRequest& request) {
    Json payload = Json::object();
    std::string key;
    if (auto* move = std::get_if<TessalProjectFileMoveRequest>(&request.value())) {
        key = "move";
        payload = json::encode(*move);
    } else if (auto* rename = std::get_if<TessalProjectFileRenameRequest>(&request.value())) {
        key = "rename";
        payload["path"] = rename->path;
        payload["newName"] = rename->newName;
    } else {
        key = "trash";
        payload["path"] = std::get<TessalProjectFileTrashRequest>(request.value()).path;
    }
    Json wrapped = Json::object();
    wrapped["_0"] = std::move(payload);
    json = Json::object();
    json[key] = std::move(wrapped);
}

void from_json(const Json& json, TessalProjectFileOperationRequest& request) {
    json::requireObject(json);
    int found = 0;
    std::string key;
    for (const char* candidate : {"move", "rename", "trash"}) {
        if (json.contains(candidate)) {
            ++found;
            key = candidate;
        }
    }
    if (found != 1) json::fail("", "Invalid number of keys found, expected one.");
    const Json& wrapped = json.at(key);
    json::inside(key, [&] {
        json::requireObject(wrapped);
        const Json& payload = json::requiredValue(wrapped, "_0");
        json::inside("_0", [&] {
            json::requireObject(payload);
            if (key == "move") {
                request = TessalProjectFileOperationRequest(json::decode<TessalProjectFileMoveRequest>(payload));
            } else if (key == "rename") {
                request = TessalProjectFileOperationRequest::rename(json::requiredString(payload, "path"),
                                                                    json::requiredString(payload, "newName"));
            } else {
                request = TessalProjectFileOperationRequest::trash(json::requiredString(payload, "path"));
            }
        });
    });
}

}  // namespace tessal
