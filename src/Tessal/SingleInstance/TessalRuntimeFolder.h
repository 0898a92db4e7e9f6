#pragma once

// The private folder of this user's instance sockets: $XDG_RUNTIME_DIR/tessal, or
// /tmp/tessal-<uid> when that variable is unset or not absolute. Created 0700; refused
// when it is a link, not a folder or belongs to someone else, and made owner-only when
// it is ours but open to others.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tessal {

struct TessalRuntimeFolder {
    std::filesystem::path path;
    // Empty when the folder is usable; otherwise why it was refused.
    std::string failure;

    bool usable() const { return failure.empty(); }

    // From the process's environment and user.
    static TessalRuntimeFolder prepare();
    // The same rule over given values; `temporaryBase` stands for /tmp.
    static TessalRuntimeFolder prepare(const std::optional<std::string>& xdgRuntimeDir,
                                       const std::filesystem::path& temporaryBase, uid_t user);
};

}  // namespace tessal
