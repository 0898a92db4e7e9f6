#pragma once

// The user's consent to the agent's desktop tools, kept in the settings file. An X11
// desktop asks nothing before one program reads or drives another, so the two grants
// stand here instead: control (reading other applications, clicking, typing, keys) and
// capture (window pixels). Both are off until the user allows them in a review.
// Safe from any thread: the settings store is.

#include <memory>
#include <string_view>

namespace tessal {

class UserDefaults;

class TessalDesktopControlConsent {
public:
    static constexpr std::string_view controlKey = "desktopControlAllowed";
    static constexpr std::string_view captureKey = "desktopCaptureAllowed";

    explicit TessalDesktopControlConsent(std::shared_ptr<UserDefaults> defaults);

    bool controlAllowed() const;
    bool captureAllowed() const;
    void setControlAllowed(bool allowed);
    void setCaptureAllowed(bool allowed);

private:
    std::shared_ptr<UserDefaults> defaults_;
};

}  // namespace tessal
