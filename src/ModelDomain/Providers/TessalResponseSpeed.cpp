#include "ModelDomain/Providers/TessalResponseSpeed.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

std::string_view toRaw(TessalResponseSpeed speed) {
    return speed == TessalResponseSpeed::fast ? "fast" : "standard";
}

std::optional<TessalResponseSpeed> tessalResponseSpeedFromRaw(std::string_view rawValue) {
    for (TessalResponseSpeed speed : allTessalResponseSpeeds) {
        if (toRaw(speed) == rawValue) return speed;
    }
    return std::nullopt;
}

void to_json(Json& json, TessalResponseSpeed speed) { json = std::string(toRaw(speed)); }

TessalResponseSpeed decodeTessalResponseSpeed(const Json& json, std::string_view path) {
    std::string raw = json::asString(json, path);
    if (auto speed = tessalResponseSpeedFromRaw(raw)) return *speed;
    throw DecodingError(std::string(path), "Cannot initialize TessalResponseSpeed from invalid String value " + raw + ".");
}

void from_json(const Json& json, TessalResponseSpeed& speed) { speed = decodeTessalResponseSpeed(json); }

}  // namespace tessal
