#pragma once

// Reads a server-sent event stream of MCP messages as its bytes arrive: lines end at
// "\n" (carriage returns around a line are dropped), "data:" lines (one space after the
// colon dropped) make up an event, an empty line ends it, every other line is ignored.
// At most 4,194,304 bytes are read over the whole stream.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Platform/EventStreamReader.h"

namespace tessal {

class MCPEventStreamReader {
public:
    static constexpr std::size_t maximumBytes = 4'194'304;

    enum class Status {
        more,      // waiting for further bytes
        stopped,   // the event handler asked to stop
        tooLarge,  // a byte beyond the maximum arrived; nothing more is read
    };

    // Gets one event's data lines joined by "\n" (never empty; its own copy, to keep or
    // move) and returns false to stop.
    using EventHandler = std::function<bool(std::string data)>;

    explicit MCPEventStreamReader(std::size_t maximum = maximumBytes)
        : maximum_(maximum),
          // The whole stream is bounded, so no line or event can cross a limit of its own.
          events_({.maximumLineBytes = maximum,
                   .maximumEventBytes = maximum,
                   .spaces = EventStreamReader::Spaces::one,
                   .trimsCarriageReturns = true,
                   .readsUnterminatedLine = false}) {}

    // Reads the bytes of `chunk` up to the maximum, handing out each completed event.
    Status feed(std::string_view chunk, const EventHandler& onEvent);
    // The stream ended: the data lines since the last empty line make a last event; an
    // unfinished line is dropped.
    Status finish(const EventHandler& onEvent);

    std::size_t bytesRead() const { return count_; }
    std::size_t bufferedBytes() const { return events_.bufferedBytes(); }

private:
    // The event stream's handler.
    struct Events;

    std::size_t maximum_;
    std::size_t count_ = 0;
    EventStreamReader events_;
    Status status_ = Status::more;
};

}  // namespace tessal
