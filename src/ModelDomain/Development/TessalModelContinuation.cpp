/*
 * Converts a continuation to and from JSON, carrying the raw state bytes as base64 because a JSON
 * string must be valid Unicode. maximumStateBytes is not checked in either direction.
 */
#include "ModelDomain/Development/TessalModelContinuation.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalModelContinuation& continuation) {
    json::ObjectWriter writer(3);
    writer.add("source", continuation.source);
    writer.add("model", continuation.model);
    writer.add("state", json::base64Encode(continuation.state));
    json = writer.take();
}

void from_json(const Json& json, TessalModelContinuation& continuation) {
    json::requireObject(json);
    // Decoded into a local first, so a missing or invalid field throws before the caller's object
    // changes.
    TessalModelContinuation decoded;
    decoded.source = json::requiredString(json, "source");
    decoded.model = json::requiredString(json, "model");
    decoded.state = json::asBytes(json::requiredValue(json, "state"), "state");
    continuation = std::move(decoded);
}

}  // namespace tessal
