/*
 * Converts the replay state to and from JSON, keeping absent calls distinct from an empty list
 * when writing: absent calls leave the key out, an empty list writes [].
 */
#include "TessalModelData/Compatible/TessalDeepSeekReplayState.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalDeepSeekReplayState& state) {
    json = Json::object();
    json["content"] = state.content;
    if (state.calls) json["calls"] = json::encodeArray(*state.calls);
    json["reasoning"] = state.reasoning;
}

void from_json(const Json& json, TessalDeepSeekReplayState& state) {
    json::requireObject(json);
    // Decoded into a local first, so a throw leaves the caller's state unchanged.
    TessalDeepSeekReplayState decoded;
    decoded.content = json::requiredString(json, "content");
    if (const Json* calls = json::optionalValue(json, "calls")) {
        decoded.calls = json::decodeArray<DevelopmentToolCall>(*calls, "calls");
    }
    decoded.reasoning = json::requiredString(json, "reasoning");
    state = std::move(decoded);
}

}  // namespace tessal
