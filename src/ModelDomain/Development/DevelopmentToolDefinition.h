#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Basics/DevelopmentMode.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/Json.h"

namespace tessal {

// One tool offered to a model in a development request, in the function-tool form.
// Written only, never read.
struct DevelopmentToolDefinition {
    struct Function {
        struct Parameters {
            struct Property {
                std::string type;
                std::string description;
            };

            std::string type = "object";
            // Simple form: one property per argument and the required names in order.
            std::map<std::string, Property> properties;
            std::vector<std::string> required;
            bool additionalProperties = false;
            // Raw form: a complete JSON Schema object that replaces the fields above on the wire.
            std::optional<DevelopmentJSONObject> schema;
        };

        std::string name;
        std::string description;
        Parameters parameters;
    };

    std::string type = "function";
    Function function;

    // The native catalogue (eleven tools) and the question tool; built once.
    static const std::vector<DevelopmentToolDefinition>& all();
    static const DevelopmentToolDefinition& userInput();

    // A simple-form definition: one string/integer/boolean property per argument.
    static DevelopmentToolDefinition make(std::string name, std::string description,
                                          std::map<std::string, Function::Parameters::Property> properties,
                                          std::vector<std::string> required);
    // The raw-form definition of an external tool; its schema is the tool's input schema.
    static DevelopmentToolDefinition external(const DevelopmentExternalTool& tool);

    // The tools of one development request: the native tools the mode allows, then the
    // offered external tools (read-only ones only in plan mode). Throws
    // DevelopmentAgentError::invalidTool when more than 64 external tools are offered, a
    // name repeats or breaks the name rule, a schema is not an object schema, or the
    // schemas together exceed 48,000 bytes of compact JSON.
    static std::vector<DevelopmentToolDefinition> available(DevelopmentMode mode,
                                                            const std::vector<DevelopmentExternalTool>& externalTools);

    static constexpr std::size_t maximumExternalTools = 64;
    static constexpr std::size_t maximumExternalSchemaBytes = 48000;
    static constexpr std::size_t maximumToolNameLength = 64;
};

// {"type":"function","function":{"name","description","parameters"}}; written only.
void to_json(Json& json, const DevelopmentToolDefinition& definition);
void to_json(Json& json, const DevelopmentToolDefinition::Function& function);
void to_json(Json& json, const DevelopmentToolDefinition::Function::Parameters& parameters);

}  // namespace tessal
