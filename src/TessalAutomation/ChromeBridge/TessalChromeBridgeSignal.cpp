#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSignal.h"

#include "Platform/JsonCoding.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeFields.h"

namespace tessal {

namespace fields = chrome_bridge_fields;

void to_json(Json& json, const TessalChromeBridgeSignal& signal) {
    json::ObjectWriter object(3);
    object.add("version", signal.version);
    if (signal.type) object.add("type", *signal.type);
    if (signal.id) object.add("id", signal.id->text());
    json = object.take();
}

void from_json(const JsonView& json, TessalChromeBridgeSignal& signal) {
    signal.version = fields::required(json, "version").asInt("version");
    signal.type = fields::optionalString(json, "type");
    signal.id.reset();
    if (auto id = json.member("id")) signal.id = fields::uuid(*id, "id");
}

}  // namespace tessal
