#pragma once

// Splits a streamed body (NDJSON, event streams) into lines as the bytes arrive. Every byte
// but the line feed counts towards the limit, a carriage return before it included, and a
// line is refused as soon as it crosses the limit, so at most limit bytes of one line are
// ever buffered; lines that lie wholly inside a chunk are handed out without being copied.
// Every line handed out is followed by at least `padding` readable bytes (of no set
// value), so that a parser that reads ahead, as simdjson does, reads it where it lies: a
// line that ends too near its chunk's end is copied into the reader's own buffer.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tessal {

class LineReader {
public:
    static constexpr std::size_t maximumLineBytes = 2'097'152;
    static constexpr std::size_t padding = 64;

    enum class Status {
        more,          // waiting for further bytes
        stopped,       // the line handler asked to stop
        lineTooLarge,  // a line crossed the limit; nothing more is read
    };

    explicit LineReader(std::size_t maximumLine = maximumLineBytes) : maximum_(maximumLine) {}

    // Feeds the next chunk. `onLine(std::string_view)` gets every complete line
    // without its "\n" (and without one "\r" before it) and returns false to stop.
    template <typename OnLine>
    Status feed(std::string_view chunk, OnLine&& onLine) {
        if (state_ != Status::more) return state_;
        const char* data = chunk.data();
        std::size_t size = chunk.size();
        std::size_t offset = 0;
        while (offset < size) {
            const void* found = std::memchr(data + offset, '\n', size - offset);
            if (found == nullptr) {
                std::size_t rest = size - offset;
                if (pending_.size() + rest > maximum_) return state_ = Status::lineTooLarge;
                pending_.append(data + offset, rest);
                return state_;
            }
            std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            if (pending_.size() + (end - offset) > maximum_) return state_ = Status::lineTooLarge;
            std::string_view line;
            if (pending_.empty() && size - end >= padding) {
                line = std::string_view(data + offset, end - offset);
            } else {
                pending_.append(data + offset, end - offset);
                line = padded();
            }
            offset = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            bool goOn = onLine(line);
            pending_.clear();
            if (!goOn) return state_ = Status::stopped;
        }
        return state_;
    }

    // Ends the body: an unterminated last line is handed out as a line.
    template <typename OnLine>
    Status finish(OnLine&& onLine) {
        if (state_ != Status::more || pending_.empty()) return state_;
        std::string_view line = padded();
        if (line.back() == '\r') line.remove_suffix(1);
        bool goOn = onLine(line);
        pending_.clear();
        if (!goOn) state_ = Status::stopped;
        return state_;
    }

    // Bytes of the unfinished line held right now.
    std::size_t bufferedBytes() const { return pending_.size(); }

private:
    // The buffered line, with room for the padding: a string's capacity is memory it owns.
    std::string_view padded() {
        pending_.reserve(pending_.size() + padding);
        return pending_;
    }

    std::size_t maximum_;
    std::string pending_;
    Status state_ = Status::more;
};

}  // namespace tessal
