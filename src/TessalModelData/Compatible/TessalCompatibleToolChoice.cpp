/*
 * Builds the JSON from the inside out: assigning choice.function calls the selection overload, so
 * the nested shape is defined once.
 */
#include "TessalModelData/Compatible/TessalCompatibleToolChoice.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const TessalCompatibleToolSelection& selection) {
    json = Json::object();
    json["name"] = selection.name;
}

void to_json(Json& json, const TessalCompatibleToolChoice& choice) {
    json = Json::object();
    json["type"] = choice.type;
    json["function"] = choice.function;
}

}  // namespace tessal
