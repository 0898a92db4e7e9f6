#include "TessalAutomation/Desktop/AutomationSnapshot.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const AutomationSnapshot& value, JsonDateCoding dates) {
    json = Json::object();
    json["id"] = value.id.text();
    json["applicationName"] = value.applicationName;
    json["applicationID"] = value.applicationID;
    json["capturedAt"] = json::dateJson(value.capturedAt, dates);
    json["text"] = value.text;
}

void from_json(const Json& json, AutomationSnapshot& value, JsonDateCoding dates) {
    json::requireObject(json);
    value.id = json::requiredUuid(json, "id");
    value.applicationName = json::requiredString(json, "applicationName");
    value.applicationID = json::requiredString(json, "applicationID");
    value.capturedAt = json::asDate(json::requiredValue(json, "capturedAt"), "capturedAt", dates);
    value.text = json::requiredString(json, "text");
}

}  // namespace tessal
