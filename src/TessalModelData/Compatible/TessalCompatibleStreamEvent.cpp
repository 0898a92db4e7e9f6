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

// The choices as the record reads them. `kPaths` false is the fast pass, which builds
// no key path; a failure is read again with paths, so that its error names where.
template <bool kPaths>
void decodeChoices(const JsonView& choices, std::vector<TessalCompatibleStreamChoice>& decoded) {
    choices.forEachElement(
        [&](std::size_t index, const JsonView& element) {
            std::string path;
            if constexpr (kPaths) path = json::indexPath("choices", index);
            auto [number, delta, finishReason] = element.members({"index", "delta", "finish_reason"}, path);
            TessalCompatibleStreamChoice& choice = decoded.emplace_back();
            if (number) {
                if constexpr (kPaths) {
                    choice.index = number->asInt(json::childPath(path, "index"));
                } else {
                    choice.index = number->asInt();
                }
            }
            if (delta) {
                std::string deltaPath;
                if constexpr (kPaths) deltaPath = json::childPath(path, "delta");
                auto [content, reasoning] = delta->members({"content", "reasoning_content"}, deltaPath);
                choice.delta.emplace();
                if constexpr (kPaths) {
                    if (content)
                        choice.delta->content.emplace(content->asString(json::childPath(deltaPath, "content")));
                    if (reasoning) {
                        choice.delta->reasoningContent.emplace(
                            reasoning->asString(json::childPath(deltaPath, "reasoning_content")));
                    }
                } else {
                    if (content) choice.delta->content.emplace(content->asString());
                    if (reasoning) choice.delta->reasoningContent.emplace(reasoning->asString());
                }
            }
            if (finishReason) {
                if constexpr (kPaths) {
                    choice.finishReason.emplace(finishReason->asString(json::childPath(path, "finish_reason")));
                } else {
                    choice.finishReason.emplace(finishReason->asString());
                }
            }
        },
        "choices");
}

}  // namespace

TessalCompatibleStreamEvent TessalCompatibleStreamEvent::decode(std::string_view payload) {
    TessalCompatibleStreamEvent event;
    std::string held(payload);
    decode(held, event);
    return event;
}

void TessalCompatibleStreamEvent::decode(std::string& payload, TessalCompatibleStreamEvent& event) {
    JsonView root = eventReader().parseInPlace(payload);
    auto [choices, error] = root.members({"choices", "error"});
    event.error.reset();
    if (!choices) {
        event.choices.reset();
    } else {
        if (event.choices) {
            event.choices->clear();
        } else {
            event.choices.emplace();
        }
        try {
            decodeChoices<false>(*choices, *event.choices);
        } catch (const DecodingError&) {
            std::vector<TessalCompatibleStreamChoice> again;
            decodeChoices<true>(*choices, again);
            throw;  // not reached: the second pass fails where the first did
        }
    }
    // Rare: the whole value is read again in the platform's form.
    if (error) event.error = json::decode<DevelopmentJSONValue>(json::parse(payload)["error"]);
}

void from_json(const Json& json, TessalCompatibleStreamEvent& event) {
    json::requireObject(json);
    TessalCompatibleStreamEvent decoded;
    if (const Json* choices = json::optionalValue(json, "choices")) {
        decoded.choices = json::decodeArray<TessalCompatibleStreamChoice>(*choices, "choices");
    }
    // The error value is kept whole; its own paths start at its root.
    if (const Json* error = json::optionalValue(json, "error"))
        decoded.error = json::decode<DevelopmentJSONValue>(*error);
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
