/*
 * Turns a native-messaging manifest into JSON and back under the key names Chrome reads. An absent
 * description is left out when writing and accepted when reading, while the other four fields are
 * required on reading. Registration writes through the first function, and the origin check reads
 * through the second.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeNativeManifest.h"

#include "Platform/JsonCoding.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeFields.h"

namespace tessal {

namespace fields = chrome_bridge_fields;

void to_json(Json& json, const TessalChromeNativeManifest& manifest) {
    json::ObjectWriter object(5);
    object.add("name", manifest.name);
    if (manifest.description) object.add("description", *manifest.description);
    object.add("path", manifest.path);
    object.add("type", manifest.type);
    object.add("allowed_origins", manifest.allowed_origins);
    json = object.take();
}

void from_json(const JsonView& json, TessalChromeNativeManifest& manifest) {
    manifest.name = std::string(fields::required(json, "name").asString("name"));
    manifest.description = fields::optionalString(json, "description");
    manifest.path = std::string(fields::required(json, "path").asString("path"));
    manifest.type = std::string(fields::required(json, "type").asString("type"));
    // The loop below only appends, so a reused manifest would otherwise keep its earlier origins
    // beside the ones just read.
    manifest.allowed_origins.clear();
    fields::required(json, "allowed_origins")
        .forEachElement(
            [&](std::size_t index, const JsonView& origin) {
                manifest.allowed_origins.emplace_back(origin.asString(json::indexPath("allowed_origins", index)));
            },
            "allowed_origins");
}

}  // namespace tessal
