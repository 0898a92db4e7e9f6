#pragma once

// What one agent response's desktop tools share: what the run is about, the controller
// they act through, and the ways back to the application (the run check, the user's
// review, the on-screen feedback). Every function here is called on the run's worker;
// those that need the main thread hop there themselves and never wait on the
// accessibility thread from it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/MCPActionReview.h"
#include "TessalAutomation/Desktop/AccessibilityNode.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalAutomation/Desktop/DesktopApplication.h"
#include "TessalAutomation/Desktop/NativeElementInfo.h"
#include "TessalAutomation/DesktopDisplay/MacController.h"

namespace tessal {

class TessalDesktopControlConsent;

// One native action for the on-screen feedback; the frame in accessibility pixels.
struct TessalComputerActionFeedback {
    std::string title;
    std::string applicationID;
    std::optional<ScreenRect> targetFrame;
    Date sentAt;

    bool operator==(const TessalComputerActionFeedback&) const = default;
};

struct TessalMacWorkContext {
    std::string goal;
    std::optional<std::filesystem::path> projectRoot;
    // Agent mode; Plan mode only inspects.
    bool allowsActions = false;
};

// The desktop controller as the tools use it; MacController behind the consent in the
// application (TessalMacWorkController.h), a fake in tests. Blocking; never called on
// the main thread.
class TessalMacWorkControlling {
public:
    virtual ~TessalMacWorkControlling() = default;
    virtual MacPermissionState permissions() = 0;
    virtual void requestAccessibility() = 0;
    virtual std::vector<DesktopApplication> applications() = 0;
    virtual std::vector<DesktopApplication> availableApplications() = 0;
    virtual DesktopApplication launch(const std::string& applicationID) = 0;
    virtual void activate(const DesktopApplication& application) = 0;
    virtual AutomationSnapshot inspect(const DesktopApplication& application) = 0;
    virtual void click(std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual NativeElementInfo elementInfo(std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual std::optional<ScreenRect> elementFrame(std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual void typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual void pressKey(std::string_view key, const DesktopApplication& application) = 0;
    // Opens a project folder in the one application that opens these projects.
    virtual DesktopApplication openProject(const std::filesystem::path& folder) = 0;
    // Whether windows can be raised and keys sent (an X11 session).
    virtual bool canActivate() const = 0;
};

struct TessalMacWorkDependencies {
    std::shared_ptr<TessalMacWorkControlling> controller;
    // Returns while the run still belongs to the live interactive response; else
    // throws CancellationError.
    std::function<void()> validateCurrent;
    // Puts the review to the user and waits; true only when allowed and the run is
    // still live afterwards.
    std::function<bool(const MCPActionReview&)> review;
    std::function<void(const TessalComputerActionFeedback&)> onTargetAction;
    std::shared_ptr<TessalDesktopControlConsent> consent;
    std::shared_ptr<Clock> clock;
    // The run's stop: the task's own cancellation check.
    std::stop_token cancel;
};

}  // namespace tessal
