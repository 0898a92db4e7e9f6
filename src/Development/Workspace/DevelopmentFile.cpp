#include "Development/Workspace/DevelopmentFile.h"

#include <nlohmann/json.hpp>

namespace tessal {

std::string DevelopmentFile::name() const {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void to_json(Json& json, const DevelopmentFile& file) {
    json = Json::object();
    json["path"] = file.path;
    json["size"] = file.size;
}

void from_json(const Json& json, DevelopmentFile& file) {
    json::requireObject(json);
    file.path = json::requiredString(json, "path");
    file.size = json::requiredInt(json, "size");
}

}  // namespace tessal
