// The NDJSON line splitter never crashes, never hands out a line over its limit and
// never holds more than limit bytes of an unfinished line, however the bytes are cut
// into chunks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/LineReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the line limit and the chunk size.
    const std::size_t limit = 1 + (data[0] & 0x3f);
    const std::size_t chunkSize = 1 + (data[0] >> 6) * 7;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    tessal::LineReader reader(limit);
    auto check = [&](std::string_view line) {
        if (line.size() > limit) std::abort();
        return true;
    };
    auto status = tessal::LineReader::Status::more;
    for (std::size_t offset = 0; offset < bytes.size() && status == tessal::LineReader::Status::more;
         offset += chunkSize) {
        status = reader.feed(bytes.substr(offset, chunkSize), check);
        if (reader.bufferedBytes() > limit) std::abort();
    }
    if (status == tessal::LineReader::Status::more) reader.finish(check);
    return 0;
}
