/*
 * Builds the JSON body that asks a model to classify a request, with a schema for the answer in
 * its format member. The body builds the schema anew on each call from the shared limits and
 * effort list, so both follow a change of those constants. The messages use the structured form
 * shared with control planning.
 */
#include "TessalModelData/Ollama/OllamaIntentRoutingRequest.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "ModelDomain/Planning/TessalIntentRoutingLimits.h"

namespace tessal {

namespace {

// One property; "type" is always an array, even with one member.
Json routeProperty(std::vector<std::string> types) {
    Json property = Json::object();
    property["type"] = std::move(types);
    return property;
}

}  // namespace

Json AssistantRouteSchema::toJson() const {
    std::vector<std::string> efforts;
    // The effort values come from the shared list, so a new effort enters the schema by itself;
    // the mode values below are written out by hand.
    for (auto effort : allAgentEfforts) efforts.emplace_back(toRaw(effort));

    Json properties = Json::object();
    Json mode = routeProperty({"string"});
    mode["enum"] = std::vector<std::string>{"conversation", "computerTask", "clarify"};
    properties["mode"] = std::move(mode);
    Json goal = routeProperty({"string", "null"});
    goal["maxLength"] = static_cast<long long>(TessalTaskPromptLimits::maximumCharacters);
    properties["goal"] = std::move(goal);
    Json clarification = routeProperty({"string", "null"});
    clarification["maxLength"] = TessalIntentRoutingLimits::maximumClarificationCharacters;
    properties["clarification"] = std::move(clarification);
    Json effort = routeProperty({"string"});
    effort["enum"] = std::move(efforts);
    properties["effort"] = std::move(effort);

    Json schema = Json::object();
    schema["type"] = "object";
    schema["additionalProperties"] = false;
    // Being required and being nullable work together: an answer without a goal must still carry
    // the key, with null as its value, and a member outside these four is ruled out.
    schema["required"] = std::vector<std::string>{"mode", "goal", "clarification", "effort"};
    schema["properties"] = std::move(properties);
    return schema;
}

Json IntentRoutingRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    body["messages"] = structuredMessagesJson(messages);
    if (think) body["think"] = tessal::toJson(*think);
    body["options"] = options.toJson();
    body["stream"] = stream;
    body["keep_alive"] = keepAlive;
    body["format"] = AssistantRouteSchema().toJson();
    return body;
}

}  // namespace tessal
