#pragma once

// How the fast JSON readers (JsonReader.h, JsonCursor.h) match a member's key against the
// keys a decoder asks for: by its length and first eight bytes as one word, worked out
// while compiling for written-out keys, and only a longer key compared further.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessal::json_key {

// A key's first eight bytes as one word, little end first, zeros past its end.
constexpr std::uint64_t head(std::string_view key) {
    std::uint64_t head = 0;
    for (std::size_t index = 0; index < key.size() && index < 8; ++index)
        head |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[index])) << (8 * index);
    return head;
}

inline std::uint64_t word(const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The same read straight from a buffer with eight readable bytes past the key's start
// (a padded text or string buffer), on a little-endian machine.
inline std::uint64_t headAt(std::string_view key) {
    const std::uint64_t value = word(key.data());
    return key.size() >= 8 ? value : value & ((std::uint64_t{1} << (8 * key.size())) - 1);
}

// The rest of two keys of the same length past their first eight bytes, which matched:
// a word at a time, the last word overlapping the one before.
inline bool sameTail(const char* x, const char* y, std::size_t size) {
    for (std::size_t at = 8; at + 8 < size; at += 8) {
        if (word(x + at) != word(y + at)) return false;
    }
    return word(x + size - 8) == word(y + size - 8);
}

// Whether `key`, whose head is `head`, is `wanted`, whose head is `wantedHead`.
inline bool same(std::string_view key, std::uint64_t head, std::string_view wanted, std::uint64_t wantedHead) {
    return head == wantedHead && key.size() == wanted.size() &&
           (key.size() <= 8 || sameTail(key.data(), wanted.data(), key.size()));
}

}  // namespace tessal::json_key
