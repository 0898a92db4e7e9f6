#pragma once

// The extension's answer to one request, and the rule that decides whether it is well formed.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/ChromeBridge/TessalChromeJSONValue.h"

namespace tessal {

class JsonView;

struct TessalChromeBridgeResponse {
    static constexpr std::size_t maximumErrorBytes = 8192;

    std::int64_t version = 1;
    Uuid id;
    bool ok = false;
    std::optional<TessalChromeJSONValue> result;
    std::optional<std::string> error;

    // Throws TessalChromeBridgeError::invalidMessage unless the response is version 1 and
    // either succeeded without an error or failed with a non-empty error of at most 8,192 bytes.
    void validate() const;

    // Compact JSON without a size check, as the Chrome tools return it; valid UTF-8.
    std::string encodedJSON() const;

    bool operator==(const TessalChromeBridgeResponse&) const = default;
};

void to_json(Json& json, const TessalChromeBridgeResponse& response);
void from_json(const JsonView& json, TessalChromeBridgeResponse& response);

}  // namespace tessal
