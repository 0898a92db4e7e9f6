#include "ModelDomain/Basics/BoundedText.h"

#include "Platform/Text.h"

namespace tessal {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

std::size_t takenCount(std::string_view text, long long bytes) {
    if (bytes <= 0) {
        return 0;
    }
    return static_cast<unsigned long long>(bytes) < text.size() ? static_cast<std::size_t>(bytes) : text.size();
}

// Valid input: drop one to three trailing bytes until the rest is valid.
std::string validPrefix(std::string_view text, std::size_t taken) {
    for (std::size_t dropped = 0; dropped <= 3 && dropped <= taken; ++dropped) {
        const std::string_view candidate = text.substr(0, taken - dropped);
        if (text::isValidUtf8(candidate)) {
            return std::string(candidate);
        }
    }
    return {};
}

std::string validSuffix(std::string_view text, std::size_t taken) {
    for (std::size_t dropped = 0; dropped <= 3 && dropped <= taken; ++dropped) {
        const std::string_view candidate = text.substr(text.size() - taken + dropped);
        if (text::isValidUtf8(candidate)) {
            return std::string(candidate);
        }
    }
    return {};
}

}  // namespace

// Text from files and tools can hold invalid bytes. They are replaced with U+FFFD as a
// repairing decoder does, so that the result is always valid UTF-8 within the limit.
std::string boundedAgentPrefix(std::string_view text, long long bytes) {
    const std::size_t taken = takenCount(text, bytes);
    std::string_view window = text.substr(0, taken);
    if (text::isValidUtf8(window)) {
        return std::string(window);
    }
    // A character that the limit cuts is left out whole rather than repaired.
    if (taken < text.size()) {
        window.remove_suffix(text::incompleteUtf8Tail(window));
    }
    const std::string repaired = text::sanitizeUtf8(window);
    // Replacements are longer than the bytes they stand for, so cut again to the limit.
    return validPrefix(repaired, std::min<unsigned long long>(repaired.size(), static_cast<unsigned long long>(bytes)));
}

std::string boundedAgentSuffix(std::string_view text, long long bytes) {
    const std::size_t taken = takenCount(text, bytes);
    std::string_view window = text.substr(text.size() - taken);
    if (text::isValidUtf8(window)) {
        return std::string(window);
    }
    // Continuation bytes at the start belong to a character that the limit cuts.
    if (taken < text.size()) {
        for (std::size_t skipped = 0; skipped < 3 && !window.empty(); ++skipped) {
            if (!isContinuation(static_cast<unsigned char>(window.front()))) {
                break;
            }
            window.remove_prefix(1);
        }
    }
    const std::string repaired = text::sanitizeUtf8(window);
    return validSuffix(repaired, std::min<unsigned long long>(repaired.size(), static_cast<unsigned long long>(bytes)));
}

}  // namespace tessal
