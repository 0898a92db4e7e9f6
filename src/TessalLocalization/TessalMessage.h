#pragma once

#include <string_view>

namespace tessal {

// One message of a message table: its key in the string tables and its English text.
struct TessalMessage {
    std::string_view key;
    std::string_view fallback;
};

}  // namespace tessal
