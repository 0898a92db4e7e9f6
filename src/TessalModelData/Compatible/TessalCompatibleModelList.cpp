#include "TessalModelData/Compatible/TessalCompatibleModelList.h"

#include <nlohmann/json.hpp>

namespace tessal {

TessalCompatibleModelList TessalCompatibleModelList::fromJson(const Json& json) {
    json::requireObject(json);
    const Json& entries = json::requireArray(json::requiredValue(json, "data"), "data");
    TessalCompatibleModelList list;
    list.data.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        std::string path = json::indexPath("data", index);
        const Json& entry = json::requireObject(entries[index], path);
        TessalCompatibleModelDescriptor descriptor;
        descriptor.id = json::requiredString(entry, "id", path);
        if (const Json* capabilities = json::optionalValue(entry, "capabilities")) {
            std::string capabilitiesPath = json::childPath(path, "capabilities");
            json::requireArray(*capabilities, capabilitiesPath);
            descriptor.capabilities.emplace();
            for (std::size_t item = 0; item < capabilities->size(); ++item) {
                descriptor.capabilities->push_back(
                    json::asString((*capabilities)[item], json::indexPath(capabilitiesPath, item)));
            }
        }
        descriptor.quantization = json::optionalString(entry, "quantization", path);
        descriptor.parameterSize = json::optionalString(entry, "parameter_size", path);
        list.data.push_back(std::move(descriptor));
    }
    return list;
}

void from_json(const Json& json, TessalCompatibleModelList& list) { list = TessalCompatibleModelList::fromJson(json); }

}  // namespace tessal
