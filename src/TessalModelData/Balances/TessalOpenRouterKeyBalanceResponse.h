#pragma once

// OpenRouter's answer about an API key: what the key may still spend.

#include <optional>
#include <string_view>

#include "Platform/Decimal.h"

namespace tessal {

struct TessalOpenRouterKeyBalance {
    // Absent when the answer holds null: the key has no spending limit.
    std::optional<Decimal> limitRemaining;

    bool operator==(const TessalOpenRouterKeyBalance&) const = default;
};

struct TessalOpenRouterKeyBalanceResponse {
    TessalOpenRouterKeyBalance data;

    // Reads the answer's text: "data" is a required object whose "limit_remaining" key
    // must be present, holding a number (read exactly from its written digits) or null.
    // Throws TessalConnectionBalanceError(invalidResponse) for a missing
    // "limit_remaining" or a number that cannot be held exactly, DecodingError otherwise.
    static TessalOpenRouterKeyBalanceResponse decode(std::string_view body);

    bool operator==(const TessalOpenRouterKeyBalanceResponse&) const = default;
};

}  // namespace tessal
