// Decodes arbitrary bytes as a conversation's messages; whatever decodes must encode
// and decode again to an equal message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/JsonCoding.h"

namespace {

// Takes one JSON value through decode, encode and decode under a single date coding. Both decodes
// and the encode must use the same coding, or the dates would not compare equal.
void check(const tessal::Json& value, tessal::JsonDateCoding dates) {
    try {
        tessal::ChatMessage message = tessal::json::decode<tessal::ChatMessage>(value, dates);
        tessal::Json encoded = tessal::json::encode(message, dates);
        (void)tessal::json::writeCompact(encoded);
        if (!(tessal::json::decode<tessal::ChatMessage>(encoded, dates) == message)) std::abort();
        (void)message.conversationRole();
        // A refusal by validate is an allowed outcome, so it is caught here. An exception of a
        // type that neither handler names escapes and ends the run.
        try {
            tessal::TessalImageAttachment::validate({message});
        } catch (const tessal::Error&) {
        }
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
    if (value.is_array()) {
        // Array elements are tried with one date coding only, while a lone value is tried with
        // both.
        for (const auto& element : value) check(element, tessal::JsonDateCoding::referenceSeconds);
    } else {
        check(value, tessal::JsonDateCoding::referenceSeconds);
        check(value, tessal::JsonDateCoding::iso8601);
    }
    return 0;
}
