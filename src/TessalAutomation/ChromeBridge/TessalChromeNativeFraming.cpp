#include "TessalAutomation/ChromeBridge/TessalChromeNativeFraming.h"

#include <cstdint>

#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"

namespace tessal {
namespace {

[[noreturn]] void invalid() { throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidMessage); }

}  // namespace

std::vector<std::string> TessalChromeNativeFraming::append(std::string_view data) {
    if (buffer_.size() + data.size() > maximumBufferedBytes) invalid();
    buffer_.append(data);
    std::vector<std::string> payloads;
    // Frames are cut at an offset and the buffer is shortened once, so many small
    // frames in one read cost one move of the rest.
    std::size_t offset = 0;
    while (buffer_.size() - offset >= 4) {
        const auto* header = reinterpret_cast<const unsigned char*>(buffer_.data() + offset);
        const std::uint32_t length =
            static_cast<std::uint32_t>(header[0]) | static_cast<std::uint32_t>(header[1]) << 8 |
            static_cast<std::uint32_t>(header[2]) << 16 | static_cast<std::uint32_t>(header[3]) << 24;
        if (length == 0 || length > maximumPayloadBytes) {
            buffer_.erase(0, offset);
            invalid();
        }
        if (buffer_.size() - offset - 4 < length) break;
        payloads.emplace_back(buffer_, offset + 4, length);
        offset += 4 + length;
    }
    buffer_.erase(0, offset);
    return payloads;
}

void TessalChromeNativeFraming::finish() const {
    if (!buffer_.empty()) invalid();
}

std::string TessalChromeNativeFraming::frame(std::string_view payload) {
    if (payload.empty() || payload.size() > maximumPayloadBytes) invalid();
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string bytes;
    bytes.reserve(4 + payload.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((length >> shift) & 0xff));
    bytes.append(payload);
    return bytes;
}

}  // namespace tessal
