#include "TessalCore/MCP/MCPEventStreamReader.h"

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
            line_.append(allowed.substr(offset));
            count_ += allowed.size() - offset;
            offset = allowed.size();
            break;
        }
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - allowed.data());
        line_.append(allowed.substr(offset, end - offset));
        count_ += end + 1 - offset;
        offset = end + 1;
        if (!endLine(onEvent)) return status_ = Status::stopped;
    }
    if (chunk.size() > allowed.size()) return status_ = Status::tooLarge;
    return status_;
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
        std::string_view rest = trimmed.substr(5);
        if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        dataBytes_ += rest.size() + 1;
        data_.emplace_back(rest);
    }
    return true;
}

bool MCPEventStreamReader::dispatch(const EventHandler& onEvent) {
    std::string joined;
    for (std::size_t index = 0; index < data_.size(); ++index) {
        if (index > 0) joined.push_back('\n');
        joined += data_[index];
    }
    data_.clear();
    dataBytes_ = 0;
    if (joined.empty()) return true;
    return onEvent(text::sanitizeUtf8(joined));
}

}  // namespace tessal
