#include "TessalModelData/Ollama/TessalOllamaModelList.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {
namespace {

std::optional<std::vector<std::string>> optionalStrings(const Json& object, std::string_view key,
                                                        const std::string& path) {
    const Json* value = json::optionalValue(object, key);
    if (value == nullptr) return std::nullopt;
    auto listPath = json::childPath(path, key);
    const Json& list = json::requireArray(*value, listPath);
    std::vector<std::string> result;
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        result.push_back(json::asString(list[i], json::indexPath(listPath, i)));
    return result;
}

TessalOllamaModelPayload decodePayload(const Json& value, const std::string& path) {
    json::requireObject(value, path);
    TessalOllamaModelPayload payload;
    payload.name = json::requiredString(value, "name", path);
    payload.size = json::optionalInt(value, "size", path);
    if (const Json* details = json::optionalValue(value, "details")) {
        auto detailsPath = json::childPath(path, "details");
        json::requireObject(*details, detailsPath);
        payload.details =
            TessalOllamaModelPayload::Details{json::optionalString(*details, "parameter_size", detailsPath),
                                              json::optionalString(*details, "quantization_level", detailsPath)};
    }
    payload.remoteModel = json::optionalString(value, "remote_model", path);
    payload.remoteHost = json::optionalString(value, "remote_host", path);
    payload.capabilities = optionalStrings(value, "capabilities", path);
    return payload;
}

}  // namespace

bool TessalOllamaModelPayload::isRemote() const {
    return (remoteModel && !remoteModel->empty()) || (remoteHost && !remoteHost->empty());
}

LocalModel TessalOllamaModelPayload::localModel() const {
    LocalModel model;
    model.name = name;
    model.size = size.value_or(0);
    if (details) {
        model.parameterSize = details->parameterSize;
        model.quantization = details->quantizationLevel;
    }
    model.capabilities = capabilities;
    return model;
}

TessalOllamaModelList TessalOllamaModelList::decode(std::string_view body) {
    Json root = json::parse(body);
    json::requireObject(root);
    const Json& models = json::requiredValue(root, "models");
    json::requireArray(models, "models");
    TessalOllamaModelList list;
    list.models.reserve(models.size());
    for (std::size_t i = 0; i < models.size(); ++i)
        list.models.push_back(decodePayload(models[i], json::indexPath("models", i)));
    return list;
}

}  // namespace tessal
