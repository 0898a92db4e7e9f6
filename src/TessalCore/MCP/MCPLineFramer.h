#pragma once

// Cuts the bytes a local MCP server writes into newline-delimited messages. An
// unfinished message is kept for the next chunk, and the bytes held together with a
// new chunk may never exceed 4,194,304.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class MCPLineFramer {
public:
    static constexpr std::size_t maximumBytes = 4'194'304;

    explicit MCPLineFramer(std::size_t maximum = maximumBytes) : maximum_(maximum) {}

    // Appends `chunk` and moves every complete line (without its "\n"; a "\r" before it
    // stays) to `lines`, in order. False, with nothing appended, when the held bytes
    // and the chunk together exceed the maximum; the framer is then spent.
    bool receive(std::string_view chunk, std::vector<std::string>& lines);

    std::size_t bufferedBytes() const { return buffer_.size(); }
    bool overflowed() const { return overflowed_; }

private:
    std::size_t maximum_;
    std::string buffer_;
    bool overflowed_ = false;
};

}  // namespace tessal
