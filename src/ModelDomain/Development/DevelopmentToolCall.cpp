#include "ModelDomain/Development/DevelopmentToolCall.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {

bool DevelopmentToolCall::Function::operator==(const Function& other) const {
    return name == other.name && arguments == other.arguments;
}

bool DevelopmentToolCall::operator==(const DevelopmentToolCall& other) const {
    return function == other.function && id == other.id;
}

Json DevelopmentToolCall::Function::toJson() const {
    coding::ObjectWriter writer(2);
    writer.add("name", name);
    writer.add("arguments", developmentJSONObjectToJson(arguments));
    return writer.take();
}

DevelopmentToolCall::Function DevelopmentToolCall::Function::fromJson(const Json& json) {
    coding::objectValue(json, {});
    Function function;
    function.name = coding::requiredString(json, "name");
    const Json& arguments = coding::required(json, "arguments");
    coding::objectValue(arguments, "arguments");
    function.arguments = coding::inside("arguments", [&] { return developmentJSONObjectFromJson(arguments); });
    return function;
}

Json DevelopmentToolCall::toJson() const {
    coding::ObjectWriter writer(2);
    writer.add("function", function.toJson());
    if (id) writer.add("id", *id);
    return writer.take();
}

DevelopmentToolCall DevelopmentToolCall::fromJson(const Json& json) {
    coding::objectValue(json, {});
    DevelopmentToolCall call;
    const Json& function = coding::required(json, "function");
    call.function = coding::inside("function", [&] { return Function::fromJson(function); });
    call.id = coding::optionalString(json, "id");
    return call;
}

void to_json(Json& json, const DevelopmentToolCall::Function& function) { json = function.toJson(); }
void from_json(const Json& json, DevelopmentToolCall::Function& function) {
    function = DevelopmentToolCall::Function::fromJson(json);
}
void to_json(Json& json, const DevelopmentToolCall& call) { json = call.toJson(); }
void from_json(const Json& json, DevelopmentToolCall& call) { call = DevelopmentToolCall::fromJson(json); }

}  // namespace tessal
