/*
 * Converts a CommandRequest to and from a JSON object with the keys "command" and "timeout", both
 * of which must be present when decoding.
 */
#include "Development/Commands/CommandRequest.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const CommandRequest& request) {
    json = Json::object();
    json["command"] = request.command;
    json["timeout"] = request.timeout;
}

void from_json(const Json& json, CommandRequest& request) {
    json::requireObject(json);
    request.command = json::requiredString(json, "command");
    request.timeout = json::requiredDouble(json, "timeout");
}

}  // namespace tessal
