#pragma once

// The encoded bytes of one attached image, never changed once made and shared by every copy
// of the attachment: a chat's messages are copied for each request, save and snapshot, and
// their pictures need not be. Reads as the byte string it holds.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Immortal.h"

namespace tessal {

class TessalImageBytes {
public:
    TessalImageBytes() = default;
    TessalImageBytes(std::string bytes)  // NOLINT(google-explicit-constructor): a byte string is image bytes
        : bytes_(bytes.empty() ? nullptr : std::make_shared<const std::string>(std::move(bytes))) {}
    TessalImageBytes(const char* bytes) : TessalImageBytes(std::string(bytes)) {}  // NOLINT

    const std::string& str() const { return bytes_ ? *bytes_ : none(); }
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    operator std::string_view() const { return str(); }    // NOLINT(google-explicit-constructor)
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    const char* data() const { return str().data(); }
    void clear() { bytes_.reset(); }
    // Whether both hold the same bytes in memory, not two copies of them.
    bool sharesBytesWith(const TessalImageBytes& other) const { return bytes_ && bytes_ == other.bytes_; }

    // Equal bytes, found at once when both share them.
    friend bool operator==(const TessalImageBytes& a, const TessalImageBytes& b) {
        return a.bytes_ == b.bytes_ || a.str() == b.str();
    }
    friend bool operator==(const TessalImageBytes& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TessalImageBytes& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const TessalImageBytes& a, const char* b) { return std::string_view(a.str()) == b; }

private:
    static const std::string& none() {
        static const auto& empty = immortal<std::string>();
        return empty;
    }
    std::shared_ptr<const std::string> bytes_;
};

}  // namespace tessal
