// The native-messaging frame reader never crashes, never holds more than 589,828 bytes and
// hands out only payloads of 1 to 524,288 bytes, however the input is cut into reads; each
// payload then goes through the host's decoding of an extension message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/Json.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeResponse.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSignal.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeFraming.h"

namespace {

void decodeMessage(std::string_view payload) {
    using tessal::TessalChromeBridgePolicy;
    try {
        const auto signal = TessalChromeBridgePolicy::decode<tessal::TessalChromeBridgeSignal>(payload);
        if (!signal.type) {
            const auto response = TessalChromeBridgePolicy::decode<tessal::TessalChromeBridgeResponse>(payload);
            response.validate();
            // What the host stores must read back the same.
            if (TessalChromeBridgePolicy::decode<tessal::TessalChromeBridgeResponse>(response.encodedJSON()) !=
                response) {
                std::abort();
            }
        }
    } catch (const tessal::TessalChromeBridgeError&) {
    } catch (const tessal::DecodingError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick the chunk sizes: a read cut at 1 to 256 bytes, or whole.
    const std::size_t first = 1 + data[0];
    const std::size_t rest = data[1] == 0 ? size : 1 + data[1];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    tessal::TessalChromeNativeFraming framing;
    try {
        std::size_t offset = 0;
        std::size_t chunk = first;
        while (offset < bytes.size()) {
            const auto piece = bytes.substr(offset, chunk);
            for (const auto& payload : framing.append(piece)) {
                if (payload.empty() || payload.size() > tessal::TessalChromeNativeFraming::maximumPayloadBytes)
                    std::abort();
                decodeMessage(payload);
            }
            if (framing.bufferedBytes() > tessal::TessalChromeNativeFraming::maximumBufferedBytes) std::abort();
            offset += piece.size();
            chunk = rest;
        }
        framing.finish();
    } catch (const tessal::TessalChromeBridgeError&) {
    }
    return 0;
}
