/*
 * Decodes a server's model list entry by entry, each level filling a local first and assigning it
 * last, so that a failure leaves the caller's object unchanged.
 */
#include "TessalModelData/Compatible/TessalCompatibleModelList.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void from_json(const Json& json, TessalCompatibleModelList& list) {
    json::requireObject(json);
    TessalCompatibleModelList decoded;
    decoded.data = json::decodeArray<TessalCompatibleModelDescriptor>(json::requiredValue(json, "data"), "data");
    list = std::move(decoded);
}

void from_json(const Json& json, TessalCompatibleModelDescriptor& descriptor) {
    json::requireObject(json);
    TessalCompatibleModelDescriptor decoded;
    decoded.id = json::requiredString(json, "id");
    // With no value the list stays unset, so a server that reports nothing can be told from one
    // that reports an empty list.
    if (const Json* capabilities = json::optionalValue(json, "capabilities")) {
        decoded.capabilities = json::asStringArray(*capabilities, "capabilities");
    }
    decoded.quantization = json::optionalString(json, "quantization");
    decoded.parameterSize = json::optionalString(json, "parameter_size");
    descriptor = std::move(decoded);
}

}  // namespace tessal
