/*
 * Converts an application entry to and from a JSON object with the same three keys in both
 * directions, so a written entry can be read back.
 */
#include "ModelDomain/Planning/AgentApplication.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const AgentApplication& application) {
    json = Json::object();
    json["id"] = application.id;
    json["name"] = application.name;
    json["isRunning"] = application.isRunning;
}

void from_json(const Json& json, AgentApplication& application) {
    json::requireObject(json);
    application.id = json::requiredString(json, "id");
    application.name = json::requiredString(json, "name");
    application.isRunning = json::requiredBool(json, "isRunning");
}

}  // namespace tessal
