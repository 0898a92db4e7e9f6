// TessalAnthropicStream never crashes and never holds more than its limits (output,
// unfinished line), however the bytes are cut into chunks; visible text handed out
// is exactly its output.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TessalModelData/Anthropic/TessalAnthropicStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunkSize = 1 + data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    using Stream = tessal::TessalAnthropicStream;
    Stream stream(std::string("claude-fuzz"), std::string(32, '\0'));
    std::string handedOut;
    auto check = [&] {
        if (stream.output().size() > Stream::maximumOutputBytes || handedOut != stream.output()) std::abort();
    };
    try {
        for (std::size_t offset = 0; offset < bytes.size() && !stream.completed(); offset += chunkSize) {
            stream.append(bytes.substr(offset, chunkSize), [&](std::string_view piece) { handedOut.append(piece); });
            check();
        }
        stream.finish([&](std::string_view piece) { handedOut.append(piece); });
        check();
        if (!stream.completedMessage()) std::abort();
    } catch (const std::exception&) {
        check();
    }
    return 0;
}
