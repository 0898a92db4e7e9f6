#include "TessalCore/MCP/MCPEventStreamReader.h"

#include <utility>

#include "Platform/Text.h"

namespace tessal {

struct MCPEventStreamReader::Events {
    const EventHandler& onEvent;

    // Every other line is ignored.
    void otherLine(std::string_view) {}
    void tooLarge(std::string_view, std::string_view) {}
    bool event(std::string& data) {
        if (data.empty()) return true;
        // Data is kept as received and repaired as UTF-8 only here, so that what is held
        // never grows beyond what was read.
        if (!text::isValidUtf8(data)) data = text::sanitizeUtf8(data);
        return onEvent(std::move(data));
    }
};

MCPEventStreamReader::Status MCPEventStreamReader::feed(std::string_view chunk, const EventHandler& onEvent) {
    if (status_ != Status::more) return status_;
    std::string_view allowed = chunk.substr(0, maximum_ - count_);
    count_ += allowed.size();
    Events events{onEvent};
    if (events_.feed(allowed, events) == EventStreamReader::Status::stopped) return status_ = Status::stopped;
    if (chunk.size() > allowed.size()) return status_ = Status::tooLarge;
    return status_;
}

MCPEventStreamReader::Status MCPEventStreamReader::finish(const EventHandler& onEvent) {
    if (status_ != Status::more) return status_;
    Events events{onEvent};
    if (events_.finish(events) == EventStreamReader::Status::stopped) status_ = Status::stopped;
    return status_;
}

}  // namespace tessal
