#pragma once

// Which paths a file operation concerns, and the one place that decides whether a
// path lies inside an operation's source and where such a path ends up afterwards.
// The change history, the journal, the overlap test of preparation and the task's file
// evidence all go through it. Also the three-way answer to whether an operation happened.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Development/FileOperations/TessalProjectFileOperationRequest.h"
#include "Platform/Json.h"

namespace tessal {

enum class TessalProjectFileOperationDisposition { notPerformed, succeeded, uncertain };

std::string_view toRaw(TessalProjectFileOperationDisposition disposition);
std::optional<TessalProjectFileOperationDisposition> dispositionFromRaw(std::string_view raw);

struct TessalProjectFileOperationImpact {
    TessalProjectFileOperationPaths paths;
    std::vector<std::string> affectedFilePaths;
    bool isCaseSensitive = true;

    // Whether `path` is the source or lies below it, compared by whole components (a
    // component that is empty, "." or ".." on either side never matches).
    bool containsSource(std::string_view path) const;
    // The destination followed by `path`'s components below the source; absent when
    // `path` is outside the source or there is no destination.
    std::optional<std::string> relocatedPath(std::string_view path) const;

    // The same test with an explicit source and case rule.
    static bool contains(std::string_view source, std::string_view path, bool isCaseSensitive);

    bool operator==(const TessalProjectFileOperationImpact& other) const;
};

void to_json(Json& json, const TessalProjectFileOperationDisposition& disposition);
void from_json(const Json& json, TessalProjectFileOperationDisposition& disposition);
void to_json(Json& json, const TessalProjectFileOperationImpact& impact);
void from_json(const Json& json, TessalProjectFileOperationImpact& impact);

}  // namespace tessal
