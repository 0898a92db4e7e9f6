#pragma once

// Reads a server-sent event stream as the bytes arrive: splits it into lines with
// Platform/LineReader, gathers each event's "data:" values (joined by line feeds) under a
// size limit, and hands the event's data out at the blank line that ends it. Every other
// line (event names, ids, retries, comments) goes to the caller, who alone knows what
// such a line may hold. For NDJSON bodies use LineReader alone.
//
// The protocols differ in small pinned ways, so they are options rather than code of
// their own: what is cut after "data:", whether empty values that come first count, how
// the limit counts, and what becomes of an unterminated last line.

#include <cstddef>
#include <string>
#include <string_view>

#include "Platform/LineReader.h"

namespace tessal {

class EventStreamReader {
public:
    // What is cut from the value after "data:".
    enum class Spaces {
        one,                 // one space, if there is one (the format's own rule)
        leading,             // every leading space
        leadingAndTrailing,  // every space at both ends
    };

    struct Options {
        std::size_t maximumLineBytes = LineReader::maximumLineBytes;
        // The most bytes of data one event may gather.
        std::size_t maximumEventBytes = LineReader::maximumLineBytes;
        Spaces spaces = Spaces::one;
        // Empty values before the first non-empty one are dropped, and an event that gathered
        // nothing else is no event; otherwise every "data:" line makes an event, its data
        // possibly empty.
        bool dropsLeadingEmptyValues = false;
        // The line feeds that join values count towards the event's limit.
        bool countsSeparators = false;
        // Carriage returns at both ends of a line are cut (not only the one before the line
        // feed), before the line is looked at.
        bool trimsCarriageReturns = false;
        // `finish` reads an unterminated last line as a line; otherwise it is dropped.
        bool readsUnterminatedLine = true;
    };

    enum class Status {
        more,           // waiting for further bytes
        stopped,        // the handler asked to stop
        lineTooLarge,   // a line crossed its limit; nothing more is read
        eventTooLarge,  // an event's data crossed its limit; nothing more is read
    };

    // The handler is an object with three members, and an optional fourth:
    //   bool event(std::string& data)  -- one event's data (the reader empties it
    //                                    afterwards, the caller may take it); false stops
    //   void otherLine(std::string_view line)  -- a non-empty line that is not a data line
    //   void tooLarge(std::string_view held, std::string_view value)  -- `value` would take
    //                                    the event past its limit; `held` is its data so far
    //   void line()  -- optional: called before every line is looked at, blank ones too
    // Any of them may throw; the reader is then of no further use.
    explicit EventStreamReader(Options options) : options_(options), lines_(options.maximumLineBytes) {}

    template <typename Handler>
    Status feed(std::string_view chunk, Handler& handler) {
        if (state_ != Status::more) return state_;
        const LineReader::Status status =
            lines_.feed(chunk, [&](std::string_view line) { return readLine(line, handler); });
        return settle(status);
    }

    // Ends the stream: the unterminated last line (as the options say), then the event
    // still being gathered.
    template <typename Handler>
    Status finish(Handler& handler) {
        if (state_ != Status::more) return state_;
        if (options_.readsUnterminatedLine) {
            const LineReader::Status status =
                lines_.finish([&](std::string_view line) { return readLine(line, handler); });
            if (settle(status) != Status::more) return state_;
        }
        if (!dispatch(handler)) state_ = Status::stopped;
        return state_;
    }

    // The data of the event being gathered.
    std::string_view heldData() const { return data_; }
    bool holdsData() const { return hasData_; }
    // Bytes held right now: the unfinished line and the event's data.
    std::size_t bufferedBytes() const { return lines_.bufferedBytes() + data_.size(); }

private:
    Status settle(LineReader::Status status) {
        if (state_ != Status::more) return state_;
        if (status == LineReader::Status::lineTooLarge) state_ = Status::lineTooLarge;
        if (status == LineReader::Status::stopped) state_ = Status::stopped;
        return state_;
    }

    template <typename Handler>
    bool readLine(std::string_view line, Handler& handler) {
        if constexpr (requires { handler.line(); }) handler.line();
        if (options_.trimsCarriageReturns) {
            while (!line.empty() && line.front() == '\r') line.remove_prefix(1);
            while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        if (line.empty()) return dispatch(handler);
        constexpr std::string_view prefix = "data:";
        if (line.substr(0, prefix.size()) != prefix) {
            handler.otherLine(line);
            return true;
        }
        std::string_view value = cut(line.substr(prefix.size()));
        if (options_.dropsLeadingEmptyValues && data_.empty() && value.empty()) return true;
        const bool separated = options_.dropsLeadingEmptyValues ? !data_.empty() : hasData_;
        const std::size_t counted = countedBytes_ + (separated && options_.countsSeparators ? 1 : 0) + value.size();
        if (counted > options_.maximumEventBytes) {
            handler.tooLarge(data_, value);
            state_ = Status::eventTooLarge;
            return false;
        }
        countedBytes_ = counted;
        if (separated) data_.push_back('\n');
        data_.append(value);
        hasData_ = true;
        return true;
    }

    std::string_view cut(std::string_view value) const {
        switch (options_.spaces) {
            case Spaces::one:
                if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                break;
            case Spaces::leadingAndTrailing:
                while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
                [[fallthrough]];
            case Spaces::leading:
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                break;
        }
        return value;
    }

    template <typename Handler>
    bool dispatch(Handler& handler) {
        if (!hasData_) return true;
        // The buffer keeps its capacity for the next event, unless the handler took it.
        struct Emptying {
            EventStreamReader& reader;
            ~Emptying() {
                reader.data_.clear();
                reader.hasData_ = false;
                reader.countedBytes_ = 0;
            }
        } emptying{*this};
        return handler.event(data_);
    }

    Options options_;
    LineReader lines_;
    std::string data_;
    bool hasData_ = false;
    std::size_t countedBytes_ = 0;
    Status state_ = Status::more;
};

}  // namespace tessal
