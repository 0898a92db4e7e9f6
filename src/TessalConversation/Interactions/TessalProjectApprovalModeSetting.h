#pragma once

// The one command approval mode of the application, kept in the user defaults under
// "projectCommandApprovalMode": read once, written only when it changes.

#include <memory>
#include <optional>
#include <string_view>

namespace tessal {

class UserDefaults;

class TessalProjectApprovalModeSetting {
public:
    // Review every command, only the commands the command policy flags, or none.
    enum class Mode { askForApproval, approveForMe, fullAccess };

    static constexpr std::string_view key = "projectCommandApprovalMode";

    // A missing, empty or unknown value (in any other letter case too) reads as approveForMe.
    explicit TessalProjectApprovalModeSetting(std::shared_ptr<UserDefaults> defaults);

    Mode mode() const { return mode_; }
    // False, writing nothing, when `mode` is already the mode.
    bool select(Mode mode);

    static std::string_view toRaw(Mode mode);
    static std::optional<Mode> fromRaw(std::string_view raw);

private:
    std::shared_ptr<UserDefaults> defaults_;
    Mode mode_;
};

}  // namespace tessal
