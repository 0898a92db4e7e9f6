// Decodes arbitrary bytes as development messages, tool calls and JSON values; whatever
// decodes must encode and decode again to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "Platform/Json.h"

namespace {

template <class T>
void roundTrip(const tessal::Json& value) {
    try {
        T decoded = T::fromJson(value);
        tessal::Json encoded = decoded.toJson();
        (void)tessal::json::writeCompact(encoded);
        if (!(T::fromJson(tessal::json::parse(tessal::json::writeCompact(encoded))) == decoded)) std::abort();
    } catch (const tessal::DecodingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessal::Json value;
    try {
        value = tessal::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tessal::DecodingError&) {
        return 0;
    }
    roundTrip<tessal::DevelopmentMessage>(value);
    roundTrip<tessal::DevelopmentToolCall>(value);
    roundTrip<tessal::DevelopmentJSONValue>(value);
    if (value.is_array()) {
        for (const auto& element : value) roundTrip<tessal::DevelopmentMessage>(element);
    }
    try {
        tessal::DevelopmentMessage message = tessal::DevelopmentMessage::fromJson(value);
        if (message.imageObservation) {
            (void)tessal::DevelopmentMessage::observation(*message.imageObservation, message.images.value_or(
                                                                                         std::vector<tessal::TessalImageAttachment>{}));
        }
    } catch (const tessal::DecodingError&) {
    }
    return 0;
}
