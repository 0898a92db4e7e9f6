#pragma once

// The bridge's one JSON codec and its method names: every record that travels between
// the application, the host and the extension is read and written here.

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Json.h"
#include "Platform/JsonReader.h"

namespace tessal {

class TessalChromeBridgePolicy {
public:
    static constexpr std::size_t maximumRecordBytes = 524288;

    // "tabs", "snapshot", "click", "fill", "navigate", "back", "forward", "reload".
    static const std::set<std::string, std::less<>>& methods();

    // Empty or oversized bytes fail with TessalChromeBridgeError::invalidMessage; anything
    // else that does not read as the record is the JSON reader's DecodingError, unchanged.
    template <class T>
    static T decode(std::string_view bytes) {
        checkDecodable(bytes);
        JsonReader reader;
        T value;
        from_json(reader.parse(bytes), value);
        return value;
    }

    // Compact JSON; above 524,288 bytes it fails with invalidMessage.
    template <class T>
    static std::string encode(const T& value) {
        return encodeWith([&](Json& json) { to_json(json, value); });
    }

private:
    static void checkDecodable(std::string_view bytes);
    static std::string encodeWith(const std::function<void(Json&)>& fill);
};

}  // namespace tessal
