#pragma once

// What a second start says to the running application over the instance socket: its
// arguments as one line of compact JSON (an array of strings), answered by "ok\n" once
// the running application has taken them. The socket is named after the storage root,
// so that applications over different roots never meet.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::instance_protocol {

// The longest message the running application reads, its newline included.
inline constexpr std::size_t maximumMessageBytes = 65'536;
inline constexpr std::string_view reply = "ok\n";

std::filesystem::path socketPath(const std::filesystem::path& runtimeFolder, const std::filesystem::path& storageRoot);

// Invalid UTF-8 in an argument becomes U+FFFD; the result ends with a newline.
std::string encode(const std::vector<std::string>& arguments);
// A line without its newline; nullopt unless it is an array of strings.
std::optional<std::vector<std::string>> decode(std::string_view line);

}  // namespace tessal::instance_protocol
