#pragma once

// What the agent asks to do with one project item: move it to a path, give it a new
// name in its folder, or send it to the Trash; with the kind and the source and
// destination paths every later record describes an operation by.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/Json.h"

namespace tessal {

enum class TessalProjectFileOperationKind { move, rename, trash };

std::string_view toRaw(TessalProjectFileOperationKind kind);
std::optional<TessalProjectFileOperationKind> kindFromRaw(std::string_view raw);

struct TessalProjectFileMoveRequest {
    std::string sourcePath;
    std::string destinationPath;  // including the item's own name
    bool operator==(const TessalProjectFileMoveRequest& other) const;
};

struct TessalProjectFileRenameRequest {
    std::string path;
    std::string newName;
    bool operator==(const TessalProjectFileRenameRequest& other) const;
};

struct TessalProjectFileTrashRequest {
    std::string path;
    bool operator==(const TessalProjectFileTrashRequest& other) const;
};

struct TessalProjectFileOperationPaths {
    std::string sourcePath;
    std::optional<std::string> destinationPath;  // absent for Trash
    bool operator==(const TessalProjectFileOperationPaths& other) const;
};

class TessalProjectFileOperationRequest {
public:
    using Value =
        std::variant<TessalProjectFileMoveRequest, TessalProjectFileRenameRequest, TessalProjectFileTrashRequest>;

    TessalProjectFileOperationRequest() = default;
    TessalProjectFileOperationRequest(Value value) : value_(std::move(value)) {}
    static TessalProjectFileOperationRequest move(std::string sourcePath, std::string destinationPath);
    static TessalProjectFileOperationRequest rename(std::string path, std::string newName);
    static TessalProjectFileOperationRequest trash(std::string path);

    const Value& value() const { return value_; }
    TessalProjectFileOperationKind kind() const;
    TessalProjectFileOperationPaths paths() const;
    const std::string& sourcePath() const;

    // The path an item called `name` has in the folder of `path`: the folder part of
    // the path (its last component and any trailing "/" removed), "/" and the name; the
    // name alone when there is no folder part.
    static std::string parentPath(std::string_view path, std::string_view name);

    bool operator==(const TessalProjectFileOperationRequest&) const = default;

private:
    Value value_ = TessalProjectFileTrashRequest{};
};

void to_json(Json& json, const TessalProjectFileOperationKind& kind);
void from_json(const Json& json, TessalProjectFileOperationKind& kind);
void to_json(Json& json, const TessalProjectFileMoveRequest& request);
void from_json(const Json& json, TessalProjectFileMoveRequest& request);
void to_json(Json& json, const TessalProjectFileOperationPaths& paths);
void from_json(const Json& json, TessalProjectFileOperationPaths& paths);
// {"move":{"_0":{…}}}, {"rename":{"_0":{…}}} or {"trash":{"_0":{…}}}.
void to_json(Json& json, const TessalProjectFileOperationRequest& request);
void from_json(const Json& json, TessalProjectFileOperationRequest& request);

}  // namespace tessal
