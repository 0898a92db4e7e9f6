#include "TessalModelData/Compatible/TessalCompatibleStreamEvent.h"

#include <nlohmann/json.hpp>

namespace tessal {

TessalCompatibleStreamEvent TessalCompatibleStreamEvent::fromJson(const Json& json) {
    json::requireObject(json);
    TessalCompatibleStreamEvent event;
    if (const Json* choices = json::optionalValue(json, "choices")) {
        json::requireArray(*choices, "choices");
        event.choices.emplace();
        for (std::size_t index = 0; index < choices->size(); ++index) {
            std::string path = json::indexPath("choices", index);
            const Json& element = json::requireObject((*choices)[index], path);
            TessalCompatibleStreamChoice choice;
            choice.index = json::optionalInt(element, "index", path);
            if (const Json* delta = json::optionalValue(element, "delta")) {
                std::string deltaPath = json::childPath(path, "delta");
                json::requireObject(*delta, deltaPath);
                choice.delta = TessalCompatibleStreamDelta{json::optionalString(*delta, "content", deltaPath),
                                                           json::optionalString(*delta, "reasoning_content", deltaPath)};
            }
            choice.finishReason = json::optionalString(element, "finish_reason", path);
            event.choices->push_back(std::move(choice));
        }
    }
    if (const Json* error = json::optionalValue(json, "error")) {
        event.error = error->get<DevelopmentJSONValue>();
    }
    return event;
}

void from_json(const Json& json, TessalCompatibleStreamEvent& event) { event = TessalCompatibleStreamEvent::fromJson(json); }

}  // namespace tessal
