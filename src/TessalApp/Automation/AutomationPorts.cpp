#include "TessalApp/Automation/AutomationPorts.h"

#include <QStandardPaths>

#include "ModelDomain/Planning/AgentPlanningError.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalScreenshotCapture.h"
#include "TessalAutomation/Desktop/MacControlError.h"
#include "TessalAutomation/Desktop/SystemMonitor.h"
#include "TessalAutomation/Desktop/TessalMacPreviewError.h"
#include "TessalModelData/Ollama/OllamaClient.h"

namespace tessal {
namespace {

class DesktopController : public AutomationControlling {
public:
    explicit DesktopController(std::shared_ptr<TessalDesktopControlConsent> consent)
        : controller_(std::make_shared<MacController>()), consent_(std::move(consent)) {}

    MacPermissionState permissions() override {
        const auto system = controller_->permissions();
        return {consent_->controlAllowed() && system.accessibilityGranted,
                consent_->captureAllowed() && system.screenCaptureGranted && canActivate()};
    }
    void requestAccessibility() override {
        if (consent_->controlAllowed()) controller_->requestAccessibility();
    }
    bool canActivate() override { return !TessalScreenshotCapture::isWaylandSession(); }
    bool canOpenPrivacySettings() override { return !QStandardPaths::findExecutable("gnome-control-center").isEmpty(); }
    void openPrivacySettings() override { controller_->openPrivacySettings(); }
    std::vector<DesktopApplication> applications() override { return allowed() ? controller_->applications() : none(); }
    std::vector<DesktopApplication> availableApplications() override {
        return allowed() ? controller_->availableApplications() : none();
    }
    std::vector<DesktopApplication> browsers() override { return allowed() ? controller_->browsers() : none(); }
    DesktopApplication launch(const std::string& applicationID) override {
        require();
        return controller_->launch(applicationID);
    }
    void activate(const DesktopApplication& application) override {
        require();
        if (!canActivate()) throw TessalMacWorkError(TessalMacWorkError::needsX11Sentence());
        controller_->activate(application);
    }
    void openBrowser(const std::string& url, const std::optional<DesktopApplication>& browser) override {
        require();
        controller_->openBrowser(url, browser);
    }
    AutomationSnapshot inspect(const DesktopApplication& application) override {
        require();
        return controller_->inspect(application);
    }
    NativeElementInfo elementInfo(std::int64_t elementID, const Uuid& snapshotID) override {
        require();
        return controller_->elementInfo(elementID, snapshotID);
    }
    std::optional<ScreenRect> elementFrame(std::int64_t elementID, const Uuid& snapshotID) override {
        require();
        return controller_->elementFrame(elementID, snapshotID);
    }
    void click(std::int64_t elementID, const Uuid& snapshotID) override {
        require();
        controller_->click(elementID, snapshotID);
    }
    void typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) override {
        require();
        controller_->typeText(text, elementID, snapshotID);
    }
    void pressKey(std::string_view key, const DesktopApplication& application) override {
        require();
        if (!canActivate()) throw TessalMacWorkError(TessalMacWorkError::needsX11Sentence());
        controller_->pressKey(key, application);
    }
    TessalMacControlPreview capturePreview(const DesktopApplication& application) override {
        if (!consent_->captureAllowed()) throw TessalMacPreviewError(TessalMacPreviewError::Kind::permissionRequired);
        return controller_->capturePreview(application);
    }

private:
    bool allowed() const { return consent_->controlAllowed(); }
    void require() const {
        if (!allowed()) throw MacControlError(MacControlError::Kind::accessibilityRequired);
    }
    static std::vector<DesktopApplication> none() { return {}; }

    std::shared_ptr<MacController> controller_;
    std::shared_ptr<TessalDesktopControlConsent> consent_;
};

class EnginePlanner : public AutomationPlanning {
public:
    explicit EnginePlanner(std::shared_ptr<ModelProvider> provider) : provider_(std::move(provider)) {}

    ControlProposal proposeControl(const std::string& model, const std::string& instruction,
                                   const std::string& snapshot, const std::string& applicationID,
                                   const std::optional<std::string>& taskHistory) override {
        return client().proposeControl(model, instruction, snapshot, applicationID, taskHistory);
    }
    AgentDecision planAgent(const std::string& model, const std::string& goal,
                            const std::vector<AgentApplication>& applications,
                            const std::optional<AgentSnapshot>& snapshot, const std::string& history,
                            AgentEffort effort, int failureCount) override {
        return client().planAgent(model, goal, applications, snapshot, history, effort, failureCount);
    }

private:
    OllamaClient& client() const {
        auto* engine = dynamic_cast<OllamaClient*>(provider_.get());
        if (!engine) throw AgentPlanningError::noEligibleModel();
        return *engine;
    }
    std::shared_ptr<ModelProvider> provider_;
};

class SystemSampler : public AutomationSampling {
public:
    SystemStatus sample() override { return monitor_.sample(); }

private:
    SystemMonitor monitor_;
};

}  // namespace

std::shared_ptr<AutomationControlling> AutomationControlling::desktop(
    std::shared_ptr<TessalDesktopControlConsent> consent) {
    return std::make_shared<DesktopController>(std::move(consent));
}

std::shared_ptr<AutomationPlanning> AutomationPlanning::engine(std::shared_ptr<ModelProvider> builtinClient) {
    return std::make_shared<EnginePlanner>(std::move(builtinClient));
}

std::shared_ptr<AutomationSampling> AutomationSampling::system() { return std::make_shared<SystemSampler>(); }

}  // namespace tessal
