// The Responses event stream never crashes and keeps its bounds: any body, cut into
// pieces of any size, completes or is refused with an exception, and the streamed text
// never exceeds its limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "TessalModelData/Responses/TessalOpenAIResponsesStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the piece size.
    const std::size_t piece = 1 + data[0] % 64;
    std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    tessal::TessalOpenAIResponsesStream stream;
    std::string handedOn;
    auto collect = [&](std::string_view delta) {
        if (delta.empty()) std::abort();
        handedOn.append(delta);
    };
    try {
        for (std::size_t offset = 0; offset < body.size() && !stream.completed(); offset += piece) {
            stream.consume(body.substr(offset, piece), collect);
        }
        stream.finish(collect);
        if (!stream.completed() || handedOn != stream.text()) std::abort();
    } catch (const std::exception&) {
    }
    if (stream.text().size() > tessal::TessalOpenAIResponsesStream::maximumBytes) std::abort();
    return 0;
}
