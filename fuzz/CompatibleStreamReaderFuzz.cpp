// The Chat Completions event reader never crashes and never holds more than its limits
// (answer, reasoning, unfinished line), however the bytes are cut into chunks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the chunk size and whether finish errors are held.
    const std::size_t chunkSize = 1 + (data[0] & 0x7f);
    const bool holds = (data[0] & 0x80) != 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    using Reader = tessal::TessalCompatibleStreamReader;
    std::size_t delivered = 0;
    Reader reader(holds, [&](std::string_view piece) { delivered += piece.size(); });
    auto check = [&] {
        if (reader.answer().size() > Reader::maximumAnswerBytes || delivered != reader.answer().size()) std::abort();
        if (reader.reasoningBytes() > Reader::maximumReasoningBytes) std::abort();
    };
    try {
        bool more = true;
        for (std::size_t offset = 0; offset < bytes.size() && more; offset += chunkSize) {
            more = reader.feed(bytes.substr(offset, chunkSize));
            check();
        }
        if (more) reader.finish();
        check();
        if (holds) reader.lastEvent();
    } catch (const std::exception&) {
        check();
    }
    return 0;
}
