#include "TessalAutomation/ChromeBridge/TessalChromeBridgeResponse.h"

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeFields.h"

namespace tessal {

namespace fields = chrome_bridge_fields;

void TessalChromeBridgeResponse::validate() const {
    const bool succeeded = ok && !error;
    const bool failed = !ok && error && !error->empty() && error->size() <= maximumErrorBytes;
    if (version != 1 || !(succeeded || failed)) {
        throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidMessage);
    }
}

std::string TessalChromeBridgeResponse::encodedJSON() const {
    return text::sanitizeUtf8(json::writeCompact(json::encode(*this)));
}

void to_json(Json& json, const TessalChromeBridgeResponse& response) {
    json::ObjectWriter object(5);
    object.add("version", response.version);
    object.add("id", response.id.text());
    object.add("ok", response.ok);
    if (response.result) object.add("result", json::encode(*response.result));
    if (response.error) object.add("error", *response.error);
    json = object.take();
}

void from_json(const JsonView& json, TessalChromeBridgeResponse& response) {
    response.version = fields::required(json, "version").asInt("version");
    response.id = fields::uuid(fields::required(json, "id"), "id");
    response.ok = fields::required(json, "ok").asBool("ok");
    response.result.reset();
    if (auto result = json.member("result")) {
        json::inside("result", [&] { from_json(*result, response.result.emplace()); });
    }
    response.error = fields::optionalString(json, "error");
}

}  // namespace tessal
