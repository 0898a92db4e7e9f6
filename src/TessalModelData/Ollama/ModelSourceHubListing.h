#pragma once

// The hub's tree listing as model discovery reads it: its pages of entries, the
// "Link" header that leads to the next page, and the percent-encoding of the pieces
// of its addresses.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

struct HubFile {
    std::string type;  // "file" for a file; folders are skipped
    std::string path;  // inside the repository, "/" between folders
    std::optional<std::int64_t> size;
};

void from_json(const nlohmann::ordered_json& json, HubFile& file);

struct ModelSourceHubListing {
    // The hub's main host: listings, downloads and followed pages use it.
    static constexpr std::string_view mainHost = "huggingface.co";

    // A page: a JSON array of entries, each with "type" and "path". Throws
    // DecodingError (naming the entry) otherwise.
    static std::vector<HubFile> decodePage(std::string_view body);

    // The next page's address from a "Link" header value: the first `rel="next"`
    // target that is https on the main host, lies under `prefix` (the prefix itself,
    // or followed by "/" or "?") and is an acceptable source address.
    static std::optional<std::string> nextHubPage(const std::optional<std::string>& link, std::string_view prefix);

    // Percent-encodes every byte except ASCII letters, digits and "-._~", so that
    // non-ASCII letters are sent, and compared, in one form.
    static std::string encodeComponent(std::string_view piece);
};

}  // namespace tessal
