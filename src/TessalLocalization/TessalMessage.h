#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessal {

// One message of a message table: its key in the string tables and its English text.
struct TessalMessage {
    std::string_view key;
    std::string_view fallback;
};

// A text made earlier from one of `table`'s messages without placeholders, in whichever
// language was saved then, made again in the saved language of this moment; none for any
// other text (a model's, a tool's or a policy's own words).
std::optional<std::string> remadeInSavedLanguage(std::span<const TessalMessage> table, std::string_view made);

}  // namespace tessal
