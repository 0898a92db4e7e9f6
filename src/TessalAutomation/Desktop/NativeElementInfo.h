#pragma once

// One element of an accessibility snapshot as the action policy judges it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessal {

struct NativeElementInfo {
    std::int64_t elementID = 0;
    std::string applicationID;  // desktop-entry ID, or "pid:" and the process number
    std::string role;
    std::string subrole;
    std::string title;
    std::string description;
    std::string value;
    std::vector<std::string> actions;  // "click", "typeText"
    bool isSecure = false;
    std::optional<std::string> url;  // the link target, as written

    bool operator==(const NativeElementInfo&) const = default;
};

}  // namespace tessal
