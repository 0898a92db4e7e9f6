#pragma once

// Random identifiers and their canonical upper-case text. For random bytes of other
// lengths (keys, nonces) use Crypto.h.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// A 128-bit identifier; text form is canonical upper-case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
class Uuid {
public:
    Uuid() = default;  // all zero
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    static Uuid random();  // version 4 from a cryptographic source
    // Accepts the canonical 8-4-4-4-12 form in either case; nothing else.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;                 // upper case
    void appendText(std::string& out) const;  // the same text, appended
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace tessal

template <>
struct std::hash<tessal::Uuid> {
    std::size_t operator()(const tessal::Uuid& id) const noexcept;
};
