// Decodes arbitrary bytes as development messages, tool calls and JSON values; whatever
// decodes must encode and decode again to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "Platform/JsonCoding.h"

namespace {

// T must decode from Json, convert to Json and compare with ==. A value that is not a T ends in
// the handler, so the caller can try the same value as several types in a row.
template <class T>
void roundTrip(const tessal::Json& value) {
    try {
        T decoded = tessal::json::decode<T>(value);
        tessal::Json encoded = tessal::Json(decoded);
        (void)tessal::json::writeCompact(encoded);
        // The second decode starts from written text, not from the encoded value in memory, so the
        // writer and the parser must preserve the value too.
        if (!(tessal::json::decode<T>(tessal::json::parse(tessal::json::writeCompact(encoded))) == decoded))
            std::abort();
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
        // An array is tried whole above, then element by element, so that a list of messages also
        // exercises the message decoder.
        for (const auto& element : value) roundTrip<tessal::DevelopmentMessage>(element);
    }
    // Decodes once more because roundTrip keeps its result to itself. An absent image list is
    // passed as an empty one.
    try {
        tessal::DevelopmentMessage message = tessal::json::decode<tessal::DevelopmentMessage>(value);
        if (message.imageObservation) {
            (void)tessal::DevelopmentMessage::observation(
                *message.imageObservation, message.images.value_or(std::vector<tessal::TessalImageAttachment>{}));
        }
    } catch (const tessal::DecodingError&) {
    }
    return 0;
}
