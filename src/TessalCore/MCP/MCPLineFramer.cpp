#include "TessalCore/MCP/MCPLineFramer.h"

#include <cstring>

namespace tessal {

bool MCPLineFramer::receive(std::string_view chunk, std::vector<std::string>& lines) {
    if (overflowed_ || buffer_.size() + chunk.size() > maximum_) {
        overflowed_ = true;
        buffer_.clear();
        return false;
    }
    // Only the new bytes can hold a newline: the held ones were searched before.
    std::size_t searchFrom = buffer_.size();
    buffer_.append(chunk);
    std::size_t lineStart = 0;
    while (true) {
        const void* found = std::memchr(buffer_.data() + searchFrom, '\n', buffer_.size() - searchFrom);
        if (found == nullptr) break;
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
        lines.emplace_back(buffer_, lineStart, end - lineStart);
        lineStart = end + 1;
        searchFrom = lineStart;
    }
    buffer_.erase(0, lineStart);
    return true;
}

}  // namespace tessal
