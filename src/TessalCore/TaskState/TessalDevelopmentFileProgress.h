#pragma once

// What a saved task last knew about one project file: its path, the digest of its
// content, whether the task wrote or only saw that content, and when.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "Platform/Date.h"
#include "Platform/Json.h"

namespace tessal {

// Coded as "saved" (the task wrote this content) and "unchanged" (it only saw it).
enum class TessalDevelopmentFileStatus { saved, unchanged };

struct TessalDevelopmentFileProgress {
    std::string path;
    std::string contentHash;
    TessalDevelopmentFileStatus status = TessalDevelopmentFileStatus::unchanged;
    Date recordedAt;

    // SHA-256 of the content's UTF-8 bytes as they are, 64 lower-case hex digits.
    static std::string hash(std::string_view content);

    // Texts compare by canonical equivalence, dates exactly.
    bool operator==(const TessalDevelopmentFileProgress& other) const;
};

std::string_view toRaw(TessalDevelopmentFileStatus status);

// Dates as seconds since 2001.
void to_json(Json& json, const TessalDevelopmentFileProgress& file);
void from_json(const Json& json, TessalDevelopmentFileProgress& file);

}  // namespace tessal
