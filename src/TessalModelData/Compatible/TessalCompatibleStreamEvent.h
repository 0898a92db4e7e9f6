#pragma once

// The JSON object of one server-sent event of a streamed Chat Completions reply.
// Streamed deltas carry text and reasoning only; tool calls are never streamed.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalCompatibleStreamDelta {
    std::optional<std::string> content;
    std::optional<std::string> reasoningContent;

    bool operator==(const TessalCompatibleStreamDelta&) const = default;
};

struct TessalCompatibleStreamChoice {
    std::optional<std::int64_t> index;
    std::optional<TessalCompatibleStreamDelta> delta;
    std::optional<std::string> finishReason;

    bool operator==(const TessalCompatibleStreamChoice&) const = default;
};

struct TessalCompatibleStreamEvent {
    std::optional<std::vector<TessalCompatibleStreamChoice>> choices;
    std::optional<DevelopmentJSONValue> error;  // any JSON value, kept whole; null reads as absent

    // The fast reading of one streamed payload, with the rules of from_json. Throws
    // DecodingError.
    static TessalCompatibleStreamEvent decode(std::string_view payload);
    // The same into `event`, whose storage is reused, for a payload held by the caller
    // and read where it lies (room for the parser's padding is reserved past its end);
    // on a failure `event` is left partly read.
    static void decode(std::string& payload, TessalCompatibleStreamEvent& event);

    bool operator==(const TessalCompatibleStreamEvent&) const = default;
};

// Decoded only; every key is optional and null reads as absent.
void from_json(const Json& json, TessalCompatibleStreamEvent& event);
void from_json(const Json& json, TessalCompatibleStreamChoice& choice);
void from_json(const Json& json, TessalCompatibleStreamDelta& delta);

}  // namespace tessal
