#include "TessalModelData/Compatible/TessalCompatibleStreamEvent.h"

#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal {
namespace {

// Events arrive by the thousand: each thread keeps one reader and its buffers.
JsonReader& eventReader() {
    thread_local JsonReader reader;
    return reader;
}

}  // namespace

TessalCompatibleStreamEvent TessalCompatibleStreamEvent::decode(std::string_view payload) {
    JsonView root = eventReader().parse(payload);
    auto [choices, error] = root.members({"choices", "error"});
    TessalCompatibleStreamEvent event;
    if (choices) {
        event.choices.emplace();
        choices->forEachElement(
            [&](std::size_t index, const JsonView& element) {
                std::string path = json::indexPath("choices", index);
                auto [number, delta, finishReason] = element.members({"index", "delta", "finish_reason"}, path);
                TessalCompatibleStreamChoice choice;
                if (number) choice.index = number->asInt(json::childPath(path, "index"));
                if (delta) {
                    std::string deltaPath = json::childPath(path, "delta");
                    auto [content, reasoning] = delta->members({"content", "reasoning_content"}, deltaPath);
                    choice.delta.emplace();
                    if (content) choice.delta->content.emplace(content->asString(json::childPath(deltaPath, "content")));
                    if (reasoning) {
                        choice.delta->reasoningContent.emplace(
                            reasoning->asString(json::childPath(deltaPath, "reasoning_content")));
                    }
                }
                if (finishReason) choice.finishReason.emplace(finishReason->asString(json::childPath(path, "finish_reason")));
                event.choices->push_back(std::move(choice));
            },
            "choices");
    }
    // Rare: the whole value is read again in the platform's form.
    if (error) event.error = json::decode<DevelopmentJSONValue>(json::parse(payload)["error"]);
    return event;
}

void from_json(const Json& json, TessalCompatibleStreamEvent& event) {
    json::requireObject(json);
    TessalCompatibleStreamEvent decoded;
    if (const Json* choices = json::optionalValue(json, "choices")) {
        decoded.choices = json::decodeArray<TessalCompatibleStreamChoice>(*choices, "choices");
    }
    // The error value is kept whole; its own paths start at its root.
    if (const Json* error = json::optionalValue(json, "error")) decoded.error = json::decode<DevelopmentJSONValue>(*error);
    event = std::move(decoded);
}

void from_json(const Json& json, TessalCompatibleStreamChoice& choice) {
    json::requireObject(json);
    TessalCompatibleStreamChoice decoded;
    decoded.index = json::optionalInt(json, "index");
    decoded.delta = json::optionalMember<TessalCompatibleStreamDelta>(json, "delta");
    decoded.finishReason = json::optionalString(json, "finish_reason");
    choice = std::move(decoded);
}

void from_json(const Json& json, TessalCompatibleStreamDelta& delta) {
    json::requireObject(json);
    delta = TessalCompatibleStreamDelta{json::optionalString(json, "content"),
                                        json::optionalString(json, "reasoning_content")};
}

}  // namespace tessal
