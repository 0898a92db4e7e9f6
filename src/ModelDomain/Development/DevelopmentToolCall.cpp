#include "ModelDomain/Development/DevelopmentToolCall.h"

#include "Platform/JsonCoding.h"

namespace tessal {

bool DevelopmentToolCall::Function::operator==(const Function& other) const {
    return name == other.name && arguments == other.arguments;
}

bool DevelopmentToolCall::operator==(const DevelopmentToolCall& other) const {
    return function == other.function && id == other.id;
}

void to_json(Json& json, const DevelopmentToolCall::Function& function) {
    json::ObjectWriter writer(2);
    writer.add("name", function.name);
    writer.add("arguments", Json(function.arguments));
    json = writer.take();
}

void from_json(const Json& json, DevelopmentToolCall::Function& function) {
    json::requireObject(json);
    DevelopmentToolCall::Function decoded;
    decoded.name = json::requiredString(json, "name");
    decoded.arguments = json::requiredMember<DevelopmentJSONObject>(json, "arguments");
    function = std::move(decoded);
}

void to_json(Json& json, const DevelopmentToolCall& call) {
    json::ObjectWriter writer(2);
    writer.add("function", Json(call.function));
    if (call.id) writer.add("id", *call.id);
    json = writer.take();
}

void from_json(const Json& json, DevelopmentToolCall& call) {
    json::requireObject(json);
    DevelopmentToolCall decoded;
    decoded.function = json::requiredMember<DevelopmentToolCall::Function>(json, "function");
    decoded.id = json::optionalString(json, "id");
    call = std::move(decoded);
}

}  // namespace tessal
