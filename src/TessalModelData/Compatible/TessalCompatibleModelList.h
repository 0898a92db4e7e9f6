#pragma once

// The model list of a Chat Completions server (the body of GET "models").

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

struct TessalCompatibleModelDescriptor {
    std::string id;
    std::optional<std::vector<std::string>> capabilities;  // "vision" marks image input
    std::optional<std::string> quantization;
    std::optional<std::string> parameterSize;

    bool operator==(const TessalCompatibleModelDescriptor&) const = default;
};

struct TessalCompatibleModelList {
    std::vector<TessalCompatibleModelDescriptor> data;

    bool operator==(const TessalCompatibleModelList&) const = default;
};

// "data" is required, and "id" in every entry; one bad entry fails the whole list.
void from_json(const Json& json, TessalCompatibleModelList& list);
void from_json(const Json& json, TessalCompatibleModelDescriptor& descriptor);

}  // namespace tessal
