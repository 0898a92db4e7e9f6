#include "ModelDomain/Development/DevelopmentToolDefinition.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentFolderToolSchema.h"
#include "ModelDomain/Development/TessalDevelopmentPlanToolSchema.h"
#include "ModelDomain/Development/TessalDevelopmentResumeToolSchema.h"
#include "Platform/Immortal.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

using Property = DevelopmentToolDefinition::Function::Parameters::Property;

DevelopmentToolDefinition makeUserInput() {
    using Object = DevelopmentJSONObject;
    using Array = DevelopmentJSONArray;
    Object option{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", Array{"label", "description"}},
        {"properties",
         Object{
             {"label", Object{{"type", "string"}, {"minLength", 1}, {"maxLength", 160}}},
             {"description", Object{{"type", "string"}, {"minLength", 1}, {"maxLength", 400}}},
         }},
    };
    Object question{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", Array{"id", "question"}},
        {"properties",
         Object{
             {"id", Object{{"type", "string"},
                           {"description", "A unique question ID within this request."},
                           {"minLength", 1},
                           {"maxLength", 80}}},
             {"question", Object{{"type", "string"},
                                 {"description", "One self-contained question in the user's language."},
                                 {"minLength", 1},
                                 {"maxLength", 800}}},
             {"options", Object{{"type", "array"},
                                {"description",
                                 "Omit or leave empty for free text; otherwise provide two to three choices, "
                                 "recommended first. Never add an Other option."},
                                {"maxItems", 3},
                                {"items", option}}},
         }},
    };
    Object schema{
        {"type", "object"},
        {"additionalProperties", false},
        {"required", Array{"questions"}},
        {"properties",
         Object{{"questions", Object{{"type", "array"}, {"minItems", 1}, {"maxItems", 3}, {"items", question}}}}},
    };
    DevelopmentToolDefinition definition;
    definition.function.name = std::string(TessalUserInputToolName::value);
    definition.function.description =
        "Ask the user for a material missing preference or clarification, then continue the same task with their "
        "answers. Never use this for permissions or command approval. Use sensible assumptions for routine "
        "decisions. Free text is always supported. String limits are UTF-8 byte limits; the entire request must "
        "fit 6000 bytes.";
    definition.function.parameters.schema = std::move(schema);
    return definition;
}

std::vector<DevelopmentToolDefinition> makeCatalogue() {
    using D = DevelopmentToolDefinition;
    std::vector<D> tools;
    tools.push_back(D::make("list_files", "List source files inside the selected project.",
                            {{"limit", {"integer", "Maximum files, 1 to 300."}}}, {}));
    tools.push_back(D::make("read_file",
                            "Read a bounded excerpt of a project file before editing. Truncation is explicit.",
                            {{"path", {"string", "Project-relative file path."}}}, {"path"}));
    tools.push_back(
        D::make("search", "Search source text inside the project.",
                {{"query", {"string", "Literal text to find."}}, {"limit", {"integer", "Maximum matches, 1 to 60."}}},
                {"query"}));
    tools.push_back(D::make(
        "edit_file",
        "Replace one unique exact observed text fragment in a previously read file; preserves all other content.",
        {{"path", {"string", "Project-relative path."}},
         {"old_text", {"string", "Exact unique text already read from this file."}},
         {"new_text", {"string", "Replacement text."}}},
        {"path", "old_text", "new_text"}));
    tools.push_back(D::make(
        "write_file", "Create a new file or replace a fully read existing file. Never replace truncated content.",
        {{"path", {"string", "Project-relative path."}}, {"content", {"string", "Complete file content."}}},
        {"path", "content"}));
    tools.push_back(D::make("run_command",
                            "Run a local project command under native command policy. May require user review. No "
                            "networking or shell wrappers.",
                            {{"command", {"string", "Command and arguments, for example swift test."}},
                             {"timeout_seconds", {"integer", "Timeout from 5 to 180 seconds, default 120."}}},
                            {"command"}));
    tools.push_back(TessalDevelopmentFolderToolSchema::definition());
    tools.push_back(TessalDevelopmentFolderToolSchema::openDefinition());
    tools.push_back(DevelopmentToolDefinition::userInput());
    tools.push_back(D::external(TessalDevelopmentPlanToolSchema::definition()));
    tools.push_back(D::external(TessalDevelopmentResumeToolSchema::definition()));
    // The table's catalogue rows give the order.
    std::vector<D> ordered;
    for (const std::string_view name :
         DevelopmentToolTable::namesOffered(DevelopmentToolOffer::nativeCatalogue, DevelopmentMode::agent)) {
        const auto found =
            std::find_if(tools.begin(), tools.end(), [&](const D& tool) { return tool.function.name == name; });
        if (found != tools.end()) ordered.push_back(std::move(*found));
    }
    return ordered;
}

bool isValidToolName(const std::string& name) {
    if (name.empty() || name.size() > DevelopmentToolDefinition::maximumToolNameLength) return false;
    for (const char c : name) {
        const bool valid =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!valid) return false;
    }
    return true;
}

bool isObjectSchema(const DevelopmentJSONObject& schema) {
    const auto type = schema.find("type");
    if (type == schema.end()) return false;
    const std::string* text = type->second.stringValue();
    return text != nullptr && *text == "object";
}

[[noreturn]] void failCatalog() { throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidToolCatalog()); }

}  // namespace

void to_json(Json& json, const DevelopmentToolDefinition::Function::Parameters& parameters) {
    if (parameters.schema) {
        to_json(json, *parameters.schema);
        return;
    }
    json = Json::object();
    json["type"] = parameters.type;
    Json props = Json::object();
    for (const auto& [name, property] : parameters.properties) {
        Json value = Json::object();
        value["type"] = property.type;
        value["description"] = property.description;
        props[name] = std::move(value);
    }
    json["properties"] = std::move(props);
    Json names = Json::array();
    for (const auto& name : parameters.required) names.push_back(name);
    json["required"] = std::move(names);
    json["additionalProperties"] = parameters.additionalProperties;
}

void to_json(Json& json, const DevelopmentToolDefinition::Function& function) {
    json = Json::object();
    json["name"] = function.name;
    json["description"] = function.description;
    json["parameters"] = function.parameters;
}

void to_json(Json& json, const DevelopmentToolDefinition& definition) {
    json = Json::object();
    json["type"] = definition.type;
    json["function"] = definition.function;
}

DevelopmentToolDefinition DevelopmentToolDefinition::make(std::string name, std::string description,
                                                          std::map<std::string, Property> properties,
                                                          std::vector<std::string> required) {
    DevelopmentToolDefinition definition;
    definition.function.name = std::move(name);
    definition.function.description = std::move(description);
    definition.function.parameters.properties = std::move(properties);
    definition.function.parameters.required = std::move(required);
    return definition;
}

DevelopmentToolDefinition DevelopmentToolDefinition::external(const DevelopmentExternalTool& tool) {
    DevelopmentToolDefinition definition;
    definition.function.name = tool.name;
    definition.function.description = tool.description;
    definition.function.parameters.schema = tool.inputSchema;
    return definition;
}

const std::vector<DevelopmentToolDefinition>& DevelopmentToolDefinition::all() {
    static const auto& catalogue = immortal<std::vector<DevelopmentToolDefinition>>(makeCatalogue());
    return catalogue;
}

const DevelopmentToolDefinition& DevelopmentToolDefinition::userInput() {
    static const auto& definition = immortal<DevelopmentToolDefinition>(makeUserInput());
    return definition;
}

std::vector<DevelopmentToolDefinition> DevelopmentToolDefinition::available(
    DevelopmentMode mode, const std::vector<DevelopmentExternalTool>& externalTools) {
    std::vector<DevelopmentToolDefinition> result;
    for (const auto& tool : all()) {
        if (mode == DevelopmentMode::agent) {
            result.push_back(tool);
            continue;
        }
        if (DevelopmentToolTable::allowedIn(tool.function.name, mode)) result.push_back(tool);
    }

    std::vector<const DevelopmentExternalTool*> offered;
    for (const auto& tool : externalTools) {
        if (mode == DevelopmentMode::agent || tool.isReadOnly) offered.push_back(&tool);
    }
    if (offered.size() > maximumExternalTools) failCatalog();

    std::set<std::string> names;
    for (const auto& tool : result) {
        if (!names.insert(tool.function.name).second) failCatalog();
    }
    for (const auto* tool : offered) {
        if (!names.insert(tool->name).second) failCatalog();
    }

    for (const auto* tool : offered) {
        if (!isValidToolName(tool->name) || tool->inputSchema.empty() || !isObjectSchema(tool->inputSchema)) {
            failCatalog();
        }
    }

    Json schemas = Json::array();
    for (const auto* tool : offered) schemas.push_back(Json(tool->inputSchema));
    if (json::compactByteCount(schemas) > maximumExternalSchemaBytes) failCatalog();

    for (const auto* tool : offered) result.push_back(external(*tool));
    return result;
}

}  // namespace tessal
