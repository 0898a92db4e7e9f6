#pragma once

// The native-messaging manifest ai.tessal.chrome.json that tells Chrome which program to
// start for the Tessal extension, and which extension may start it.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

class JsonView;

struct TessalChromeNativeManifest {
    static constexpr std::string_view hostName = "ai.tessal.chrome";

    std::string name;
    std::optional<std::string> description;
    std::string path;
    std::string type;
    std::vector<std::string> allowed_origins;

    bool operator==(const TessalChromeNativeManifest&) const = default;
};

void to_json(Json& json, const TessalChromeNativeManifest& manifest);
void from_json(const JsonView& json, TessalChromeNativeManifest& manifest);

}  // namespace tessal
