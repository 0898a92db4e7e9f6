#pragma once

// OpenRouter's answer about an API key: what the key may still spend.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "Platform/Decimal.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalOpenRouterKeyBalance {
    // Absent when the answer holds null: the key has no spending limit.
    std::optional<Decimal> limitRemaining;

    bool operator==(const TessalOpenRouterKeyBalance&) const = default;
};

struct TessalOpenRouterKeyBalanceResponse {
    TessalOpenRouterKeyBalance data;

    bool operator==(const TessalOpenRouterKeyBalanceResponse&) const = default;
};

// Reads the answer `json` parsed from `text`: "data" is a required object whose
// "limit_remaining" key must be present, holding a number (read exactly from its written
// digits in `text`) or null. Throws TessalConnectionBalanceError(invalidResponse) for a
// missing "limit_remaining" or a number that cannot be held exactly, DecodingError otherwise.
void from_json(const Json& json, TessalOpenRouterKeyBalanceResponse& response, std::string_view text);

}  // namespace tessal
