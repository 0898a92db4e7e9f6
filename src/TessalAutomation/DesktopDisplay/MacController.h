#pragma once

// The one object through which the application sees and acts on the computer's
// other applications: permissions, application lists, launching, activation, web
// addresses, accessibility snapshots and actions, and window previews.
//
// Every operation runs on one serial thread that all controllers share (libatspi is
// single-threaded), where each controller's snapshot store also lives. Callers on
// any thread post and wait; a wait ends early with CancellationError when the
// caller's task is cancelled, and the operation then finishes on its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalAutomation/Desktop/AccessibilityNode.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalAutomation/Desktop/DesktopApplication.h"
#include "TessalAutomation/Desktop/NativeElementInfo.h"
#include "TessalAutomation/Desktop/TessalMacControlPreview.h"

namespace tessal {

struct MacPermissionState {
    bool accessibilityGranted = false;  // the accessibility bus answers and is enabled
    bool screenCaptureGranted = false;  // an X11 display

    bool operator==(const MacPermissionState&) const = default;
};

class MacController {
public:
    MacController();
    ~MacController();
    MacController(const MacController&) = delete;
    MacController& operator=(const MacController&) = delete;

    // Where the user turns accessibility support on.
    static std::string permissionSettingsPath();

    MacPermissionState permissions();
    // Enables the accessibility bus for the session; read `permissions` afterwards.
    void requestAccessibility();
    bool requestScreenCapture();
    // Starts the desktop's accessibility settings when it has them; else nothing.
    void openPrivacySettings();

    // Running applications on the accessibility bus with a window, by name.
    std::vector<DesktopApplication> applications();
    // The running ones and the installed applications the action policy knows.
    std::vector<DesktopApplication> availableApplications();
    std::vector<DesktopApplication> browsers();
    // Starts an installed application and waits, bounded, until it is on the bus.
    DesktopApplication launch(const std::string& applicationID);
    void activate(const DesktopApplication& application);
    void openBrowser(const std::string& url, const std::optional<DesktopApplication>& browser);

    AutomationSnapshot inspect(const DesktopApplication& application);
    void click(std::int64_t elementID, const Uuid& snapshotID);
    void typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID);
    void pressKey(std::string_view key, const DesktopApplication& application);
    NativeElementInfo elementInfo(std::int64_t elementID, const Uuid& snapshotID);
    std::optional<ScreenRect> elementFrame(std::int64_t elementID, const Uuid& snapshotID);

    // Throws TessalMacPreviewError or CancellationError.
    TessalMacControlPreview capturePreview(const DesktopApplication& application);

private:
    struct State;

    template <typename Work>
    auto run(Work work);

    std::shared_ptr<State> state_;
};

}  // namespace tessal
