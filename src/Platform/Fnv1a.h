#pragma once

// A 64-bit FNV-1a hash of bytes, fed a slice at a time: stable across builds and runs, unlike
// std::hash, for names derived from paths and digests that tell whether something changed.
// Not for anything an attacker may choose to collide: use Crypto.h's SHA-256 there.

#include <cstdint>
#include <string_view>

namespace tessal {

class Fnv1a {
public:
    void add(std::string_view bytes) {
        for (const unsigned char byte : bytes) {
            value_ ^= byte;
            value_ *= prime;
        }
    }
    std::uint64_t value() const { return value_; }

    static std::uint64_t of(std::string_view bytes) {
        Fnv1a hash;
        hash.add(bytes);
        return hash.value();
    }

private:
    static constexpr std::uint64_t prime = 1099511628211ull;
    std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace tessal
