/*
 * Maps a LocalModel to and from JSON, with absent optional fields left out of the object instead
 * of written as null.
 */
#include "ModelDomain/Providers/LocalModel.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const LocalModel& model) {
    // Starting from a fresh object drops whatever the caller's value held before.
    json = Json::object();
    json["name"] = model.name;
    json["size"] = model.size;
    if (model.parameterSize) json["parameterSize"] = *model.parameterSize;
    if (model.quantization) json["quantization"] = *model.quantization;
    if (model.capabilities) {
        Json capabilities = Json::array();
        for (const std::string& capability : *model.capabilities) capabilities.push_back(capability);
        json["capabilities"] = std::move(capabilities);
    }
}

void from_json(const Json& json, LocalModel& model) {
    json::requireObject(json);
    // Fields are gathered in a temporary and moved out last, so a throw from one of the readers
    // leaves the caller's model as it was.
    LocalModel decoded;
    decoded.name = json::requiredString(json, "name");
    decoded.size = json::requiredInt(json, "size");
    decoded.parameterSize = json::optionalString(json, "parameterSize");
    decoded.quantization = json::optionalString(json, "quantization");
    if (const Json* capabilities = json::optionalValue(json, "capabilities")) {
        decoded.capabilities = json::asStringArray(*capabilities, "capabilities");
    }
    model = std::move(decoded);
}

}  // namespace tessal
