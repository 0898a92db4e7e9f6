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

std::size_t TessalOllamaChatMessage::compactByteCountWithoutImages() const {
    // {"role":…,"content":…}
    return 20 + json::compactStringByteCount(role) + json::compactStringByteCount(content);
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

Json TessalOllamaChatRequest::fieldsAfterMessages() const {
    Json fields = Json::object();
    if (think) fields["think"] = tessal::toJson(*think);
    fields["stream"] = stream;
    fields["options"] = options.toJson();
    fields["keep_alive"] = keepAlive;
    return fields;
}

Json TessalOllamaChatRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    Json list = Json::array();
    for (const auto& message : messages) list.push_back(message.toJson());
    body["messages"] = std::move(list);
    Json fields = fieldsAfterMessages();
    for (auto& [key, value] : fields.items()) body[key] = std::move(value);
    return body;
}

std::string TessalOllamaChatRequest::encoded() const {
    std::string out = R"({"model":)";
    json::appendString(out, model);
    out += R"(,"messages":[)";
    for (std::size_t index = 0; index < messages.size(); ++index) {
        const auto& message = messages[index];
        if (index > 0) out += ',';
        out += R"({"role":)";
        json::appendString(out, message.role);
        out += R"(,"content":)";
        json::appendString(out, message.content);
        if (message.images) {
            out += R"(,"images":[)";
            for (std::size_t image = 0; image < message.images->size(); ++image) {
                if (image > 0) out += ',';
                json::appendString(out, (*message.images)[image]);
            }
            out += ']';
        }
        out += '}';
    }
    out += ']';
    // The few fields after the messages as the tree writes them, their opening brace
    // replaced by the comma that follows the messages.
    std::string tail = json::writeCompact(fieldsAfterMessages());
    tail.front() = ',';
    out += tail;
    return out;
}

}  // namespace tessal
