#include "ModelDomain/Providers/LocalModel.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

void to_json(Json& json, const LocalModel& model) {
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

LocalModel decodeLocalModel(const Json& json, std::string_view path) {
    json::requireObject(json, path);
    LocalModel model;
    model.name = json::requiredString(json, "name", path);
    model.size = json::requiredInt(json, "size", path);
    model.parameterSize = json::optionalString(json, "parameterSize", path);
    model.quantization = json::optionalString(json, "quantization", path);
    if (const Json* capabilities = json::optionalValue(json, "capabilities")) {
        std::string capabilitiesPath = json::childPath(path, "capabilities");
        json::requireArray(*capabilities, capabilitiesPath);
        std::vector<std::string> words;
        for (std::size_t index = 0; index < capabilities->size(); ++index) {
            words.push_back(json::asString((*capabilities)[index], json::indexPath(capabilitiesPath, index)));
        }
        model.capabilities = std::move(words);
    }
    return model;
}

void from_json(const Json& json, LocalModel& model) { model = decodeLocalModel(json); }

}  // namespace tessal
