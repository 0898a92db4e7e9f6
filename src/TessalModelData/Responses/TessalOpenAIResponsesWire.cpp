/*
 * Builds the JSON bodies of Responses requests: the generation request and the matching request
 * that only counts input tokens. request() first settles the input size, measured or estimated,
 * takes it and a fixed overhead from the context to find the room for output, and only then writes
 * the body. chatInput makes the items that such a request takes as input. Both bodies end in the
 * same size check.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesWire.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/TessalOpenAIResponseSpeed.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesModelBudget.h"

namespace tessal {
namespace {

Json inputJson(const DevelopmentJSONArray& input) {
    Json array = Json::array();
    for (const DevelopmentJSONValue& item : input) array.push_back(Json(item));
    return array;
}

Json toolsJson(const std::vector<DevelopmentToolDefinition>& tools) {
    Json array = Json::array();
    for (const DevelopmentToolDefinition& definition : tools)
        array.push_back(TessalOpenAIResponsesWire::tool(definition));
    return array;
}

Json toolChoice(const std::string& name) { return Json{{"type", "function"}, {"name", name}}; }

std::string encodedWithinLimit(const Json& body) {
    // The cap applies to the encoded text, so images count here with their full base64 length,
    // unlike in budgetInput. A body over the cap is reported as a context budget failure.
    std::string encoded = json::writeCompact(body);
    if (static_cast<std::int64_t>(encoded.size()) > TessalOpenAIResponsesWire::maximumRequestBytes) {
        throw DevelopmentAgentError::contextBudget();
    }
    return encoded;
}

DevelopmentJSONValue textItem(const std::string& role, const std::string& content) {
    return DevelopmentJSONObject{{"role", role}, {"content", content}};
}

}  // namespace

std::int64_t TessalOpenAIResponsesWire::contextTokens(const std::string& model, const ModelSettings& settings) {
    // An explicit setting wins over the model's default and is used as given; one that is too
    // small shows up in request() as missing room.
    if (settings.contextTokens) return *settings.contextTokens;
    return TessalOpenAIResponsesModelBudget::defaultContextTokens(model);
}

// Name, description and parameters stand beside "type", not inside a nested "function" object;
// toolChoice has the same flat form.
Json TessalOpenAIResponsesWire::tool(const DevelopmentToolDefinition& definition) {
    Json object = Json::object();
    object["type"] = "function";
    object["name"] = definition.function.name;
    object["description"] = definition.function.description;
    object["parameters"] = Json(definition.function.parameters);
    object["strict"] = false;
    return object;
}

// Gives a copy for measuring only, with each image's data replaced by a placeholder of fixed
// length. An image of 3,000,000 bytes would otherwise add 4,000,000 base64 characters to the
// estimate, whatever it costs the model. request() still sends the original items.
DevelopmentJSONArray TessalOpenAIResponsesWire::budgetInput(const DevelopmentJSONArray& input) {
    // Built on the first call and shared by later ones.
    static const auto& placeholder = immortal<std::string>(estimatedImageCharacters, 'x');
    DevelopmentJSONArray copy;
    copy.reserve(input.size());
    for (const DevelopmentJSONValue& item : input) {
        const DevelopmentJSONObject* object = item.objectValue();
        const DevelopmentJSONArray* content = nullptr;
        if (object != nullptr) {
            auto found = object->find("content");
            if (found != object->end()) content = found->second.arrayValue();
        }
        // Items without a content array, such as function calls or messages with plain string
        // content, hold no image parts and are copied as they are.
        if (content == nullptr) {
            copy.push_back(item);
            continue;
        }
        DevelopmentJSONArray parts;
        parts.reserve(content->size());
        for (const DevelopmentJSONValue& part : *content) {
            const DevelopmentJSONObject* partObject = part.objectValue();
            if (partObject != nullptr) {
                auto type = partObject->find("type");
                if (type != partObject->end() && type->second.stringValue() != nullptr &&
                    *type->second.stringValue() == "input_image") {
                    DevelopmentJSONObject replaced = *partObject;
                    replaced["image_url"] = placeholder;
                    parts.emplace_back(std::move(replaced));
                    continue;
                }
            }
            parts.push_back(part);
        }
        DevelopmentJSONObject replacedItem = *object;
        replacedItem["content"] = DevelopmentJSONValue(std::move(parts));
        copy.emplace_back(std::move(replacedItem));
    }
    return copy;
}

std::string TessalOpenAIResponsesWire::request(const std::string& model, const DevelopmentJSONArray& input,
                                               const ModelSettings& settings,
                                               const TessalOpenAIResponsesOptions& options) {
    Json tools = toolsJson(options.tools);
    const std::int64_t context = contextTokens(model, settings);
    std::int64_t inputTokens = 0;
    // A measured count is taken as the whole input, so the tools are not added to it. The estimate
    // instead counts one token for each byte of compact JSON, with input and tools measured
    // separately.
    if (options.measuredInputTokens) {
        inputTokens = *options.measuredInputTokens;
        if (inputTokens < 0 || inputTokens > maximumInputTokens) {
            throw ModelProviderError::invalidResponse(TessalModelDataText::invalidInputTokenCount());
        }
    } else {
        inputTokens = static_cast<std::int64_t>(json::compactByteCount(inputJson(budgetInput(input))) +
                                                json::compactByteCount(tools));
    }
    // Can be negative when the input alone exceeds the context.
    const std::int64_t room = context - inputTokens - overheadTokens;
    const std::int64_t requested = options.generation.maximumOutputTokens;
    std::int64_t limit = 0;
    // Without tools the output limit shrinks to fit: with room for 500 and 800 requested, it
    // becomes 500. With tools the same numbers fail, since an answer cut short could end inside a
    // call's JSON arguments.
    if (options.tools.empty()) {
        limit = std::min(room, requested);
        if (limit < 1) throw DevelopmentAgentError::contextBudget();
    } else {
        if (requested < minimumToolOutputTokens || requested > room) throw DevelopmentAgentError::contextBudget();
        limit = requested;
    }

    Json body = Json::object();
    body["model"] = model;
    body["input"] = inputJson(input);
    body["stream"] = options.generation.stream;
    body["service_tier"] = TessalOpenAIResponseSpeed::serviceTier(settings, model);
    // With storing off, a later turn cannot refer to this response on the server. The encrypted
    // reasoning is therefore requested in the output, so that it can be sent back as input.
    body["store"] = false;
    body["include"] = Json::array({"reasoning.encrypted_content"});
    body["max_output_tokens"] = limit;
    if (options.generation.reasoningEffort) body["reasoning"] = Json{{"effort", *options.generation.reasoningEffort}};
    // `tools` is moved from here, so it must not be read below; the estimate above has already
    // used it.
    if (!options.tools.empty()) body["tools"] = std::move(tools);
    if (options.forcedTool) body["tool_choice"] = toolChoice(*options.forcedTool);
    return encodedWithinLimit(body);
}

// Repeats the parts of request() that shape the input: model, items, tools, forced tool and
// reasoning effort. A field that adds input has to go into both builders, or the measured count no
// longer fits the request it is used for. Images are sent in full here, not as placeholders.
std::string TessalOpenAIResponsesWire::inputTokenCountRequest(const std::string& model,
                                                              const DevelopmentJSONArray& input,
                                                              const TessalOpenAIResponsesOptions& options) {
    Json body = Json::object();
    body["model"] = model;
    body["input"] = inputJson(input);
    if (!options.tools.empty()) body["tools"] = toolsJson(options.tools);
    if (options.forcedTool) body["tool_choice"] = toolChoice(*options.forcedTool);
    if (options.generation.reasoningEffort) body["reasoning"] = Json{{"effort", *options.generation.reasoningEffort}};
    return encodedWithinLimit(body);
}

DevelopmentJSONArray TessalOpenAIResponsesWire::chatInput(const std::vector<ChatMessage>& messages,
                                                          const std::optional<std::string>& systemPrompt) {
    // The whole list is validated before the first item is built.
    TessalImageAttachment::validate(messages);
    DevelopmentJSONArray items;
    // The prompt goes ahead of the messages, and a blank one gives no item.
    if (systemPrompt && !text::isWhitespaceOrEmpty(*systemPrompt)) items.push_back(textItem("system", *systemPrompt));
    for (const ChatMessage& message : messages) {
        // Tool messages are refused here; the replay code turns them into items itself.
        if (message.role != "system" && message.role != "user" && message.role != "assistant") {
            throw ModelProviderError::invalidResponse(TessalModelDataText::unsupportedMessageRole());
        }
        // Without images the content stays a plain string; with images it becomes an array of
        // parts, the form budgetInput searches.
        if (!message.images || message.images->empty()) {
            items.push_back(textItem(message.role, message.content));
            continue;
        }
        DevelopmentJSONArray parts;
        // The text part comes first and is sent even when the text is empty.
        parts.emplace_back(DevelopmentJSONObject{{"type", "input_text"}, {"text", message.content}});
        for (const TessalImageAttachment& image : *message.images) {
            // The image travels inside the request as a data URL, so a PNG begins with
            // "data:image/png;base64,".
            parts.emplace_back(DevelopmentJSONObject{
                {"type", "input_image"},
                {"image_url", "data:" + image.mimeType + ";base64," + json::base64Encode(image.data)}});
        }
        items.emplace_back(DevelopmentJSONObject{{"role", message.role}, {"content", std::move(parts)}});
    }
    return items;
}

}  // namespace tessal
