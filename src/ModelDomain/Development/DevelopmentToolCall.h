#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/Json.h"

namespace tessal {

// A model's request to run one tool, in no provider's form.
struct DevelopmentToolCall {
    struct Function {
        std::string name;
        DevelopmentJSONObject arguments;

        Function() = default;
        Function(std::string name, DevelopmentJSONObject arguments)
            : name(std::move(name)), arguments(std::move(arguments)) {}

        bool operator==(const Function& other) const;
    };

    Function function;
    std::optional<std::string> id;

    DevelopmentToolCall() = default;
    DevelopmentToolCall(std::string name, DevelopmentJSONObject arguments, std::optional<std::string> id = std::nullopt)
        : function(std::move(name), std::move(arguments)), id(std::move(id)) {}

    const std::string& name() const { return function.name; }
    const DevelopmentJSONObject& arguments() const { return function.arguments; }

    bool operator==(const DevelopmentToolCall& other) const;
};

// {"name","arguments"}; arguments must be a JSON object.
void to_json(Json& json, const DevelopmentToolCall::Function& function);
void from_json(const Json& json, DevelopmentToolCall::Function& function);
// {"function":{"name","arguments"},"id"?}
void to_json(Json& json, const DevelopmentToolCall& call);
void from_json(const Json& json, DevelopmentToolCall& call);

}  // namespace tessal
