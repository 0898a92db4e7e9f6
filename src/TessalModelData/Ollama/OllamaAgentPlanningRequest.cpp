/*
 * Turns the planner's fields into the JSON body of one step, using the shared message and options
 * writers; an unset think leaves its key out altogether.
 */
#include "TessalModelData/Ollama/OllamaAgentPlanningRequest.h"

#include <nlohmann/json.hpp>

namespace tessal {

Json AgentPlanningRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    body["messages"] = structuredMessagesJson(messages);
    body["stream"] = stream;
    body["options"] = options.toJson();
    if (think) body["think"] = tessal::toJson(*think);
    body["keep_alive"] = keepAlive;
    body["format"] = ControlProposalSchema().toJson();
    return body;
}

}  // namespace tessal
