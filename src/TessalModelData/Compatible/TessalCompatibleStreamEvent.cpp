#include "TessalModelData/Compatible/TessalCompatibleStreamEvent.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void from_json(const Json& json, TessalCompatibleStreamEvent& event) {
    json::requireObject(json);
    TessalCompatibleStreamEvent decoded;
    if (const Json* choices = json::optionalValue(json, "choices")) {
        decoded.choices = json::decodeArray<TessalCompatibleStreamChoice>(*choices, "choices");
    }
    // The error value is kept whole; its own paths start at its root.
    if (const Json* error = json::optionalValue(json, "error")) decoded.error = json::decode<DevelopmentJSONValue>(*error);
    event = std::move(decoded);
}

void from_json(const Json& json, TessalCompatibleStreamChoice& choice) {
    json::requireObject(json);
    TessalCompatibleStreamChoice decoded;
    decoded.index = json::optionalInt(json, "index");
    decoded.delta = json::optionalMember<TessalCompatibleStreamDelta>(json, "delta");
    decoded.finishReason = json::optionalString(json, "finish_reason");
    choice = std::move(decoded);
}

void from_json(const Json& json, TessalCompatibleStreamDelta& delta) {
    json::requireObject(json);
    delta = TessalCompatibleStreamDelta{json::optionalString(json, "content"),
                                        json::optionalString(json, "reasoning_content")};
}

}  // namespace tessal
