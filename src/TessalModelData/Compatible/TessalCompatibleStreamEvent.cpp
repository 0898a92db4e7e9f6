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

// A text member of the record, its string's storage reused.
void assign(std::optional<std::string>& target, std::string_view text) {
    if (target) {
        target->assign(text);
    } else {
        target.emplace(text);
    }
}

// The choice at `index`, the one left there by the last event reused: its members are
// all set again by the caller.
TessalCompatibleStreamChoice& reused(std::vector<TessalCompatibleStreamChoice>& choices, std::size_t index) {
    if (index < choices.size()) return choices[index];
    return choices.emplace_back();
}

// The choices as the record reads them. `kPaths` false is the fast pass, which builds
// no key path; a failure is read again with paths, so that its error names where.
template <bool kPaths>
void decodeChoices(const JsonView& choices, std::vector<TessalCompatibleStreamChoice>& decoded) {
    std::size_t count = 0;
    choices.forEachElement(
        [&](std::size_t index, const JsonView& element) {
            count = index + 1;
            std::string path;
            if constexpr (kPaths) path = json::indexPath("choices", index);
            auto [number, delta, finishReason] = element.members({"index", "delta", "finish_reason"}, path);
            TessalCompatibleStreamChoice& choice = reused(decoded, index);
            if (number) {
                if constexpr (kPaths) {
                    choice.index = number->asInt(json::childPath(path, "index"));
                } else {
                    choice.index = number->asInt();
                }
            } else {
                choice.index.reset();
            }
            if (delta) {
                std::string deltaPath;
                if constexpr (kPaths) deltaPath = json::childPath(path, "delta");
                auto [content, reasoning] = delta->members({"content", "reasoning_content"}, deltaPath);
                if (!choice.delta) choice.delta.emplace();
                if constexpr (kPaths) {
                    if (content)
                        assign(choice.delta->content, content->asString(json::childPath(deltaPath, "content")));
                    if (reasoning) {
                        assign(choice.delta->reasoningContent,
                               reasoning->asString(json::childPath(deltaPath, "reasoning_content")));
                    }
                } else {
                    if (content) assign(choice.delta->content, content->asString());
                    if (reasoning) assign(choice.delta->reasoningContent, reasoning->asString());
                }
                if (!content) choice.delta->content.reset();
                if (!reasoning) choice.delta->reasoningContent.reset();
            } else {
                choice.delta.reset();
            }
            if (finishReason) {
                if constexpr (kPaths) {
                    assign(choice.finishReason, finishReason->asString(json::childPath(path, "finish_reason")));
                } else {
                    assign(choice.finishReason, finishReason->asString());
                }
            } else {
                choice.finishReason.reset();
            }
        },
        "choices");
    if (count < decoded.size()) decoded.erase(decoded.begin() + static_cast<std::ptrdiff_t>(count), decoded.end());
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
        if (!event.choices) event.choices.emplace();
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
