#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"

#include <algorithm>

#include "Platform/JsonCoding.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeFields.h"

namespace tessal {

namespace fields = chrome_bridge_fields;

bool isChromeExtensionID(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

bool TessalChromeBridgeSession::isLive(Date now) const {
    const double age = now.secondsSince(updatedAt);
    return age >= 0 && age <= livenessSeconds && isChromeExtensionID(extensionID);
}

void to_json(Json& json, const TessalChromeBridgeSession& session) {
    json::ObjectWriter object(3);
    object.add("id", session.id.text());
    object.add("extensionID", session.extensionID);
    object.add("updatedAt", session.updatedAt.unixSeconds() * 1000);
    json = object.take();
}

void from_json(const JsonView& json, TessalChromeBridgeSession& session) {
    session.id = fields::uuid(fields::required(json, "id"), "id");
    session.extensionID = std::string(fields::required(json, "extensionID").asString("extensionID"));
    session.updatedAt = Date::fromUnixSeconds(fields::required(json, "updatedAt").asDouble("updatedAt") / 1000);
}

}  // namespace tessal
