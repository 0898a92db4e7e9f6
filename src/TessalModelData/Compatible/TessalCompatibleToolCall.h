#pragma once

// A function call on the Chat Completions wire, sent on assistant messages and read
// back from replies.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalCompatibleToolFunction {
    std::string name;
    std::string arguments;  // the argument object as JSON text

    bool operator==(const TessalCompatibleToolFunction&) const = default;
};

struct TessalCompatibleToolCall {
    static constexpr std::size_t maximumIDCharacters = 512;
    static constexpr std::size_t maximumArgumentBytes = 64'000;

    std::string id;
    std::string type;
    TessalCompatibleToolFunction function;

    TessalCompatibleToolCall() = default;
    TessalCompatibleToolCall(std::string id, std::string type, TessalCompatibleToolFunction function)
        : id(std::move(id)), type(std::move(type)), function(std::move(function)) {}
    // The wire form of a transcript call: type "function", the arguments as compact JSON.
    // Throws DevelopmentAgentError::invalidTool (missing native tool call ID) unless the
    // call has an identifier of 1 to 512 characters.
    explicit TessalCompatibleToolCall(const DevelopmentToolCall& call);

    // The transcript call of a replied call. Throws DevelopmentAgentError::invalidTool
    // (invalid native tool call) for a type other than "function", an identifier that is
    // empty or over 512 characters, or arguments over 64,000 bytes; DecodingError when the
    // arguments are not a JSON object.
    DevelopmentToolCall nativeCall() const;

    bool operator==(const TessalCompatibleToolCall&) const = default;
};

// {"name","arguments"} and {"id","type","function"}; every key required when read.
void to_json(Json& json, const TessalCompatibleToolFunction& function);
void from_json(const Json& json, TessalCompatibleToolFunction& function);
void to_json(Json& json, const TessalCompatibleToolCall& call);
void from_json(const Json& json, TessalCompatibleToolCall& call);

}  // namespace tessal
