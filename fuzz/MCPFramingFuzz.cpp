// The MCP event-stream reader and the stdio line framing never crash and never hold
// more than their limit, however the bytes are cut into chunks. A small limit taken
// from the input lets short inputs reach the limit paths too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/MCP/MCPEventStreamReader.h"
#include "TessalCore/MCP/MCPLineFramer.h"

namespace {

void readEvents(std::string_view bytes, std::size_t chunkSize, std::size_t limit) {
    tessal::MCPEventStreamReader reader(limit);
    std::size_t eventBytes = 0;
    auto onEvent = [&](const std::string& data) {
        if (data.empty()) std::abort();
        eventBytes += data.size();
        return true;
    };
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunkSize) {
        auto status = reader.feed(bytes.substr(offset, chunkSize), onEvent);
        if (reader.bytesRead() > limit || reader.bufferedBytes() > limit + 1) std::abort();
        if (status != tessal::MCPEventStreamReader::Status::more) return;
    }
    reader.finish(onEvent);
    // A byte that is not UTF-8 becomes U+FFFD, three bytes.
    if (eventBytes > 3 * bytes.size()) std::abort();
}

void frameLines(std::string_view bytes, std::size_t chunkSize, std::size_t limit) {
    tessal::MCPLineFramer framer(limit);
    std::vector<std::string> lines;
    std::size_t lineBytes = 0;
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunkSize) {
        lines.clear();
        bool open = framer.receive(bytes.substr(offset, chunkSize), lines);
        for (const std::string& line : lines) {
            if (line.find('\n') != std::string::npos || line.size() > limit) std::abort();
            lineBytes += line.size() + 1;
        }
        if (framer.bufferedBytes() > limit) std::abort();
        if (!open) return;
    }
    if (lineBytes + framer.bufferedBytes() != bytes.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t chunkSize = 1 + (data[0] & 0x3f);
    const std::size_t smallLimit = 1 + data[1];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    readEvents(bytes, chunkSize, tessal::MCPEventStreamReader::maximumBytes);
    readEvents(bytes, chunkSize, smallLimit);
    frameLines(bytes, chunkSize, tessal::MCPLineFramer::maximumBytes);
    frameLines(bytes, chunkSize, smallLimit);
    return 0;
}
