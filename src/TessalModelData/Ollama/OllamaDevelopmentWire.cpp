/*
 * Builds the JSON body of a development step from the request, its messages, tools and options,
 * and reads the reply body back into a record. The request's conversion calls the others, so each
 * part's format is decided in one place. Optional values that are unset leave their key out
 * instead of writing null.
 */
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"

#include <nlohmann/json.hpp>

#include "Platform/JsonCoding.h"

namespace tessal {

Json TessalOllamaDevelopmentMessage::toJson() const {
    Json wire = Json::object();
    wire["role"] = message.role;
    wire["content"] = message.content;
    // A list that is set but empty is still written as an empty array; images below differ, an
    // empty list of them leaves the key out.
    if (message.toolCalls) {
        Json calls = Json::array();
        for (const auto& call : *message.toolCalls) calls.push_back(Json(call));
        wire["tool_calls"] = std::move(calls);
    }
    if (message.toolName) wire["tool_name"] = *message.toolName;
    if (message.toolCallID) wire["tool_call_id"] = *message.toolCallID;
    if (message.images && !message.images->empty()) {
        Json images = Json::array();
        for (const auto& image : *message.images) images.push_back(json::base64Encode(image.data));
        wire["images"] = std::move(images);
    }
    return wire;
}

Json DevelopmentStepRequest::Options::toJson() const {
    Json options = Json::object();
    options["num_ctx"] = numCtx;
    options["num_predict"] = numPredict;
    options["temperature"] = temperature;
    if (topP) options["top_p"] = *topP;
    return options;
}

Json developmentToolsJson(const std::vector<DevelopmentToolDefinition>& tools) {
    Json list = Json::array();
    for (const auto& tool : tools) list.push_back(Json(tool));
    return list;
}

Json DevelopmentStepRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    Json list = Json::array();
    for (const auto& message : messages) list.push_back(TessalOllamaDevelopmentMessage{message}.toJson());
    body["messages"] = std::move(list);
    // The namespace must be named: inside this method a plain toJson would find the member, which
    // takes no argument.
    if (think) body["think"] = tessal::toJson(*think);
    body["tools"] = developmentToolsJson(tools);
    body["stream"] = stream;
    body["options"] = options.toJson();
    body["keep_alive"] = keepAlive;
    return body;
}

// An empty object decodes without error and leaves all four fields unset, so a caller has to test
// each field, including the error, before using the message.
DevelopmentStepResponse DevelopmentStepResponse::decode(std::string_view body) {
    Json root = json::parse(body);
    json::requireObject(root);
    DevelopmentStepResponse reply;
    reply.message = json::optionalMember<DevelopmentMessage>(root, "message");
    reply.done = json::optionalBool(root, "done");
    reply.error = json::optionalString(root, "error");
    reply.doneReason = json::optionalString(root, "done_reason");
    return reply;
}

}  // namespace tessal
