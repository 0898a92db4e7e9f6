#include "TessalCore/MCP/MCPLineFramer.h"

#include <algorithm>
#include <cstring>

namespace tessal {
namespace {

// A line at least this long, and at least as long as what follows it, is moved out of
// the buffer rather than copied.
constexpr std::size_t kMoveFrom = 65536;

}  // namespace

bool MCPLineFramer::receive(std::string_view chunk, std::vector<std::string>& lines) {
    if (overflowed_ || buffer_.size() + chunk.size() > maximum_) {
        overflowed_ = true;
        buffer_ = std::string();
        return false;
    }
    // Grows by doubling, but never past the maximum: a message as long as allowed is held
    // in one buffer of that size.
    if (buffer_.capacity() < buffer_.size() + chunk.size()) {
        buffer_.reserve(std::min(maximum_, std::max(buffer_.size() + chunk.size(), 2 * buffer_.capacity())));
    }
    // Only the new bytes can hold a newline: the held ones were searched before.
    std::size_t searchFrom = buffer_.size();
    buffer_.append(chunk);
    std::size_t lineStart = 0;
    while (true) {
        const void* found = std::memchr(buffer_.data() + searchFrom, '\n', buffer_.size() - searchFrom);
        if (found == nullptr) break;
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
        if (lineStart == 0 && end >= kMoveFrom && end >= buffer_.size() - end) {
            // A long line leaves with the buffer itself; what follows it is copied into a
            // new buffer.
            std::string rest = buffer_.substr(end + 1);
            buffer_.resize(end);
            lines.push_back(std::move(buffer_));
            buffer_ = std::move(rest);
            searchFrom = 0;
            continue;
        }
        lines.emplace_back(buffer_, lineStart, end - lineStart);
        lineStart = end + 1;
        searchFrom = lineStart;
    }
    buffer_.erase(0, lineStart);
    return true;
}

}  // namespace tessal
