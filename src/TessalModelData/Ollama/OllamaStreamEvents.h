#pragma once

// One line of the engine's streamed answers: chat and pull events. Every key is
// optional and unknown keys are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

struct OllamaChatEvent {
    struct Message {
        std::optional<std::string> content;
        bool operator==(const Message&) const = default;
    };
    std::optional<Message> message;
    std::optional<bool> done;
    std::optional<std::string> error;

    // Throws when the line is not a JSON object of this shape.
    static OllamaChatEvent decode(std::string_view line);
    // The same for a line followed by LineReader::padding readable bytes, as LineReader
    // hands them out, which is read where it lies.
    static OllamaChatEvent decodePadded(std::string_view line);
    bool operator==(const OllamaChatEvent&) const = default;
};

struct OllamaPullEvent {
    std::optional<std::string> status;
    std::optional<std::int64_t> completed;
    std::optional<std::int64_t> total;
    std::optional<std::string> error;

    static OllamaPullEvent decode(std::string_view line);
    static OllamaPullEvent decodePadded(std::string_view line);
    bool operator==(const OllamaPullEvent&) const = default;
};

}  // namespace tessal
