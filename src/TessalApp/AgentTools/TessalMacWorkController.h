#pragma once

// The desktop controller of the agent's tools: MacController behind the user's consent.
// A permission counts as granted only when its consent is on and the system allows it;
// raising windows and keys need an X11 session; projects are not opened here.

#include <memory>

#include "TessalApp/AgentTools/TessalMacWorkContext.h"

namespace tessal {

class TessalMacWorkController : public TessalMacWorkControlling {
public:
    TessalMacWorkController(std::shared_ptr<MacController> controller,
                            std::shared_ptr<TessalDesktopControlConsent> consent);

    MacPermissionState permissions() override;
    void requestAccessibility() override;
    std::vector<DesktopApplication> applications() override;
    std::vector<DesktopApplication> availableApplications() override;
    DesktopApplication launch(const std::string& applicationID) override;
    void activate(const DesktopApplication& application) override;
    AutomationSnapshot inspect(const DesktopApplication& application) override;
    void click(std::int64_t elementID, const Uuid& snapshotID) override;
    NativeElementInfo elementInfo(std::int64_t elementID, const Uuid& snapshotID) override;
    std::optional<ScreenRect> elementFrame(std::int64_t elementID, const Uuid& snapshotID) override;
    void typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) override;
    void pressKey(std::string_view key, const DesktopApplication& application) override;
    DesktopApplication openProject(const std::filesystem::path& folder) override;
    bool canActivate() const override;

private:
    std::shared_ptr<MacController> controller_;
    std::shared_ptr<TessalDesktopControlConsent> consent_;
};

}  // namespace tessal
