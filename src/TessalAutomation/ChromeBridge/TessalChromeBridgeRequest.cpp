#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"

#include <cmath>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeFields.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"

namespace tessal {

namespace fields = chrome_bridge_fields;

TessalChromeBridgeRequest TessalChromeBridgeRequest::make(std::string method, TessalChromeBridgeArguments arguments,
                                                          Date now) {
    TessalChromeBridgeRequest request;
    request.id = Uuid::random();
    request.method = std::move(method);
    request.arguments = std::move(arguments);
    request.expiresAt = (now.unixSeconds() + lifetimeSeconds) * 1000;
    return request;
}

namespace {

bool isNavigableURL(const std::string& url) {
    if (text::containsControlCharacters(url)) return false;
    auto components = URLComponents::parse(url);
    if (!components || !components->scheme) return false;
    const std::string scheme = text::lowercased(*components->scheme);
    if (scheme != "http" && scheme != "https") return false;
    if (!components->host || components->host->empty()) return false;
    return !components->user && !components->password;
}

bool holds(const TessalChromeBridgeRequest& request, Date now) {
    const auto& arguments = request.arguments;
    if (request.version != TessalChromeBridgeRequest::currentVersion) return false;
    if (!TessalChromeBridgePolicy::methods().contains(request.method)) return false;
    if (!std::isfinite(request.expiresAt)) return false;
    const double remaining = request.expiresAt / 1000 - now.unixSeconds();
    if (!(remaining > 0 && remaining <= TessalChromeBridgeRequest::longestLifetimeSeconds)) return false;
    if (arguments.tabID && *arguments.tabID < 0) return false;
    if (arguments.elementID && *arguments.elementID < 0) return false;
    if (arguments.snapshotID && !Uuid::parse(*arguments.snapshotID)) return false;
    if (arguments.text && arguments.text->size() > TessalChromeBridgeRequest::maximumTextBytes) return false;
    if (arguments.url && arguments.url->size() > TessalChromeBridgeRequest::maximumURLBytes) return false;
    const std::string& method = request.method;
    if (method != "tabs" && !arguments.tabID) return false;
    if ((method == "click" || method == "fill") && (!arguments.snapshotID || !arguments.elementID)) return false;
    if (method == "fill" && !arguments.text) return false;
    if (method == "navigate" && !(arguments.url && isNavigableURL(*arguments.url))) return false;
    return true;
}

}  // namespace

void TessalChromeBridgeRequest::validate(Date now) const {
    if (!holds(*this, now)) throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidMessage);
}

void to_json(Json& json, const TessalChromeBridgeArguments& arguments) {
    json::ObjectWriter object(5);
    if (arguments.tabID) object.add("tabID", *arguments.tabID);
    if (arguments.snapshotID) object.add("snapshotID", *arguments.snapshotID);
    if (arguments.elementID) object.add("elementID", *arguments.elementID);
    if (arguments.text) object.add("text", *arguments.text);
    if (arguments.url) object.add("url", *arguments.url);
    json = object.take();
}

void from_json(const JsonView& json, TessalChromeBridgeArguments& arguments) {
    arguments.tabID = fields::optionalInt(json, "tabID");
    arguments.snapshotID = fields::optionalString(json, "snapshotID");
    arguments.elementID = fields::optionalInt(json, "elementID");
    arguments.text = fields::optionalString(json, "text");
    arguments.url = fields::optionalString(json, "url");
}

void to_json(Json& json, const TessalChromeBridgeRequest& request) {
    json::ObjectWriter object(5);
    object.add("version", request.version);
    object.add("id", request.id.text());
    object.add("method", request.method);
    object.add("arguments", json::encode(request.arguments));
    object.add("expiresAt", request.expiresAt);
    json = object.take();
}

void from_json(const JsonView& json, TessalChromeBridgeRequest& request) {
    request.version = fields::required(json, "version").asInt("version");
    request.id = fields::uuid(fields::required(json, "id"), "id");
    request.method = std::string(fields::required(json, "method").asString("method"));
    const JsonView arguments = fields::required(json, "arguments");
    if (arguments.kind() != JsonView::Kind::object) json::fail("arguments", "Expected an object.");
    json::inside("arguments", [&] { from_json(arguments, request.arguments); });
    request.expiresAt = fields::required(json, "expiresAt").asDouble("expiresAt");
}

}  // namespace tessal
