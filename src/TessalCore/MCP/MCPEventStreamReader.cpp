#include "TessalCore/MCP/MCPEventStreamReader.h"

#include <algorithm>
#include <cstring>

#include "Platform/Text.h"

namespace tessal {

MCPEventStreamReader::Status MCPEventStreamReader::feed(std::string_view chunk, const EventHandler& onEvent) {
    if (status_ != Status::more) return status_;
    std::size_t room = maximum_ - count_;
    std::string_view allowed = chunk.substr(0, room);
    std::size_t offset = 0;
    while (offset < allowed.size()) {
        const void* found = std::memchr(allowed.data() + offset, '\n', allowed.size() - offset);
        if (found == nullptr) {
            append(allowed.substr(offset));
            count_ += allowed.size() - offset;
            offset = allowed.size();
            break;
        }
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - allowed.data());
        append(allowed.substr(offset, end - offset));
        count_ += end + 1 - offset;
        offset = end + 1;
        if (!endLine(onEvent)) return status_ = Status::stopped;
    }
    if (chunk.size() > allowed.size()) return status_ = Status::tooLarge;
    return status_;
}

void MCPEventStreamReader::append(std::string_view bytes) {
    // Grows by doubling, but never past the most the stream may bring.
    if (line_.capacity() < line_.size() + bytes.size()) {
        line_.reserve(std::min(maximum_, std::max(line_.size() + bytes.size(), 2 * line_.capacity())));
    }
    line_.append(bytes);
}

MCPEventStreamReader::Status MCPEventStreamReader::finish(const EventHandler& onEvent) {
    if (status_ != Status::more) return status_;
    line_.clear();
    if (!dispatch(onEvent)) status_ = Status::stopped;
    return status_;
}

bool MCPEventStreamReader::endLine(const EventHandler& onEvent) {
    // Lines are kept as received and repaired as UTF-8 when their event is handed out, so
    // that what is held never grows beyond what was read.
    std::string line = std::move(line_);
    line_.clear();
    std::size_t begin = line.find_first_not_of('\r');
    if (begin == std::string::npos) return dispatch(onEvent);
    std::size_t end = line.find_last_not_of('\r');
    std::string_view trimmed = std::string_view(line).substr(begin, end + 1 - begin);
    if (trimmed.substr(0, 5) == "data:") {
        std::size_t skipped = trimmed.size() > 5 && trimmed[5] == ' ' ? 6 : 5;
        // The line becomes the data, in place: an event of 4 MiB is not copied here.
        line.resize(end + 1);
        line.erase(0, begin + skipped);
        dataBytes_ += line.size() + 1;
        data_.push_back(std::move(line));
    }
    return true;
}

bool MCPEventStreamReader::dispatch(const EventHandler& onEvent) {
    std::string joined;
    if (data_.size() == 1) {
        joined = std::move(data_.front());
    } else if (!data_.empty()) {
        joined.reserve(dataBytes_);
        for (std::size_t index = 0; index < data_.size(); ++index) {
            if (index > 0) joined.push_back('\n');
            joined += data_[index];
        }
    }
    data_.clear();
    dataBytes_ = 0;
    if (joined.empty()) return true;
    if (!text::isValidUtf8(joined)) joined = text::sanitizeUtf8(joined);
    return onEvent(std::move(joined));
}

}  // namespace tessal
