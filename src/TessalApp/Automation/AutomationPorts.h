#pragma once

// What the automation centre's model drives, as interfaces a test can fake: the
// desktop controller (behind the user's control consent), the local model's two
// planning requests, and the system sampler. Every call blocks and runs on a worker,
// never on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Planning/AgentApplication.h"
#include "ModelDomain/Planning/AgentDecision.h"
#include "ModelDomain/Planning/AgentSnapshot.h"
#include "ModelDomain/Planning/ControlProposal.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalAutomation/Desktop/DesktopApplication.h"
#include "TessalAutomation/Desktop/NativeElementInfo.h"
#include "TessalAutomation/Desktop/SystemStatus.h"
#include "TessalAutomation/Desktop/TessalMacControlPreview.h"
#include "TessalAutomation/DesktopDisplay/MacController.h"

namespace tessal {

class ModelProvider;
class TessalDesktopControlConsent;

class AutomationControlling {
public:
    virtual ~AutomationControlling() = default;
    virtual MacPermissionState permissions() = 0;
    virtual void requestAccessibility() = 0;
    // Whether windows can be raised and keys sent (an X11 session).
    virtual bool canActivate() = 0;
    // False when the desktop has no accessibility settings to open.
    virtual bool canOpenPrivacySettings() = 0;
    virtual void openPrivacySettings() = 0;
    virtual std::vector<DesktopApplication> applications() = 0;
    virtual std::vector<DesktopApplication> availableApplications() = 0;
    virtual std::vector<DesktopApplication> browsers() = 0;
    virtual DesktopApplication launch(const std::string& applicationID) = 0;
    virtual void activate(const DesktopApplication& application) = 0;
    virtual void openBrowser(const std::string& url, const std::optional<DesktopApplication>& browser) = 0;
    virtual AutomationSnapshot inspect(const DesktopApplication& application) = 0;
    virtual NativeElementInfo elementInfo(std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual std::optional<ScreenRect> elementFrame(std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual void click(std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual void typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) = 0;
    virtual void pressKey(std::string_view key, const DesktopApplication& application) = 0;
    // Throws TessalMacPreviewError or CancellationError.
    virtual TessalMacControlPreview capturePreview(const DesktopApplication& application) = 0;

    // MacController behind the consent: control counts as granted only with the control
    // consent, capture only with the capture consent.
    static std::shared_ptr<AutomationControlling> desktop(std::shared_ptr<TessalDesktopControlConsent> consent);
};

class AutomationPlanning {
public:
    virtual ~AutomationPlanning() = default;
    virtual ControlProposal proposeControl(const std::string& model, const std::string& instruction,
                                           const std::string& snapshot, const std::string& applicationID,
                                           const std::optional<std::string>& taskHistory) = 0;
    virtual AgentDecision planAgent(const std::string& model, const std::string& goal,
                                    const std::vector<AgentApplication>& applications,
                                    const std::optional<AgentSnapshot>& snapshot, const std::string& history,
                                    AgentEffort effort, int failureCount) = 0;

    // The built-in engine's client; fails with a planning error when it is not one.
    static std::shared_ptr<AutomationPlanning> engine(std::shared_ptr<ModelProvider> builtinClient);
};

class AutomationSampling {
public:
    virtual ~AutomationSampling() = default;
    virtual SystemStatus sample() = 0;

    static std::shared_ptr<AutomationSampling> system();
};

}  // namespace tessal
