#pragma once

// Chrome's native-messaging framing: a 32-bit little-endian length and that many bytes of
// JSON, in both directions. The reader cuts whole payloads out of the input however it is
// split into reads, holding at most one largest frame and one read at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class TessalChromeNativeFraming {
public:
    static constexpr std::size_t maximumPayloadBytes = 524288;
    static constexpr std::size_t readSize = 65536;
    static constexpr std::size_t maximumBufferedBytes = maximumPayloadBytes + 4 + readSize;

    // Adds `data` and returns the payloads of every frame it completes, in order. A chunk
    // that would buffer more than 589,828 bytes, or a header announcing 0 or more than
    // 524,288 bytes (found as soon as its four bytes are in), fails with
    // TessalChromeBridgeError::invalidMessage; the framing is then not used again.
    std::vector<std::string> append(std::string_view data);

    // End of input: fails with invalidMessage when part of a frame is left over.
    void finish() const;

    // Bytes held that do not make a whole frame yet.
    std::size_t bufferedBytes() const { return buffer_.size(); }

    // The frame of one outgoing payload; empty or oversized payloads fail with invalidMessage.
    static std::string frame(std::string_view payload);

private:
    std::string buffer_;
};

}  // namespace tessal
