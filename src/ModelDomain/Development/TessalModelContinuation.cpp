#include "ModelDomain/Development/TessalModelContinuation.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {

Json TessalModelContinuation::toJson() const {
    coding::ObjectWriter writer(3);
    writer.add("source", source);
    writer.add("model", model);
    writer.add("state", json::base64Encode(state));
    return writer.take();
}

TessalModelContinuation TessalModelContinuation::fromJson(const Json& json) {
    coding::objectValue(json, {});
    TessalModelContinuation continuation;
    continuation.source = coding::requiredString(json, "source");
    continuation.model = coding::requiredString(json, "model");
    continuation.state = coding::bytesValue(coding::required(json, "state"), "state");
    return continuation;
}

void to_json(Json& json, const TessalModelContinuation& continuation) { json = continuation.toJson(); }
void from_json(const Json& json, TessalModelContinuation& continuation) {
    continuation = TessalModelContinuation::fromJson(json);
}

}  // namespace tessal
