#include "TessalModelData/Ollama/TessalOllamaChatRequest.h"

#include <nlohmann/json.hpp>

namespace tessal {

Json TessalOllamaChatMessage::toJson() const {
    Json message = Json::object();
    message["role"] = role;
    message["content"] = content;
    if (images) message["images"] = *images;
    return message;
}

TessalOllamaChatMessage TessalOllamaChatMessage::fromJson(const Json& value) {
    json::requireObject(value);
    TessalOllamaChatMessage message;
    message.role = json::requiredString(value, "role");
    message.content = json::requiredString(value, "content");
    if (const Json* images = json::optionalValue(value, "images")) {
        json::requireArray(*images, "images");
        std::vector<std::string> list;
        for (std::size_t i = 0; i < images->size(); ++i)
            list.push_back(json::asString((*images)[i], json::indexPath("images", i)));
        message.images = std::move(list);
    }
    return message;
}

Json TessalOllamaChatOptions::toJson() const {
    Json options = Json::object();
    options["num_ctx"] = numCtx;
    options["num_predict"] = numPredict;
    options["temperature"] = temperature;
    if (topP) options["top_p"] = *topP;
    return options;
}

Json TessalOllamaChatRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    Json list = Json::array();
    for (const auto& message : messages) list.push_back(message.toJson());
    body["messages"] = std::move(list);
    if (think) body["think"] = tessal::toJson(*think);
    body["stream"] = stream;
    body["options"] = options.toJson();
    body["keep_alive"] = keepAlive;
    return body;
}

}  // namespace tessal
