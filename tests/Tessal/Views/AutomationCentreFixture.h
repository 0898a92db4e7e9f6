#pragma once

// The automation centre's views over a real automation model made by its own
// `openAutomation`, on a stand-in desktop: permissions that follow the control
// consent, a privacy panel that a test switches on, a sampler, a planner, and waits that
// run only when a test fires them. Its work runs in place and its results come back
// through the application's main-thread executor.

#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "Platform/Task.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal::test {

class ConsentingDesktop : public FakeDesktop {
public:
    ConsentingDesktop(std::shared_ptr<Clock> clock, std::shared_ptr<TessalDesktopControlConsent> consent)
        : FakeDesktop(std::move(clock)), consent_(std::move(consent)) {}
    MacPermissionState permissions() override {
        return {granted.accessibilityGranted && consent_->controlAllowed(),
                granted.screenCaptureGranted && consent_->captureAllowed()};
    }
    bool canOpenPrivacySettings() override { return privacyPanel; }
    AutomationSnapshot inspect(const DesktopApplication& application) override {
        if (inspectError) throw Error(*inspectError);
        return FakeDesktop::inspect(application);
    }
    bool privacyPanel = false;
    // A failure sentence of the desktop's own, shown as it is.
    std::optional<std::string> inspectError;

private:
    std::shared_ptr<TessalDesktopControlConsent> consent_;
};

class AutomationCentreHarness {
public:
    explicit AutomationCentreHarness(bool refuseNetwork = true, const std::vector<Conversation>& chats = {})
        : shell(chats), views(*shell.model, localization.get(), refuseNetwork) {
        desktop = std::make_shared<ConsentingDesktop>(clock, shell.model->agentTools()->consent());
        shell.model->automation()->makeAutomationModel = [this](QObject* parent) {
            AutomationModel::Ports ports;
            ports.executor = shell.model->executor();
            ports.sleeper = sleeper;
            ports.clock = clock;
            ports.controller = desktop;
            ports.planner = [planner = planner] { return planner; };
            ports.sampler = sampler;
            ports.overlay = overlay;
            ports.startWork = [](std::stop_token stop, std::function<void()> work) { task::withStopToken(stop, work); };
            ++modelsMade;
            return new AutomationModel(std::move(ports), parent);
        };
    }

    // Allows computer control, as "Allow computer control…" would.
    void allowControl() { shell.model->agentTools()->consent()->setControlAllowed(true); }
    AutomationModel* model() const { return shell.model->automation()->model(); }

    // The centre's content over the model that `openAutomation` makes, drawn once.
    QQuickItem* loadCentre() {
        AutomationModel* opened = shell.model->automation()->openAutomation();
        QQuickItem* centre = views.load(QStringLiteral("qrc:/Tessal/qml/Automation/AutomationCenter.qml"),
                                        {{"appModel", QVariant::fromValue<QObject*>(shell.model.get())},
                                         {"automation", QVariant::fromValue<QObject*>(opened)},
                                         {"width", 1020},
                                         {"height", 790}});
        if (centre) {
            centre->window()->resize(1020, 790);
            ViewHarness::render(*centre->window());
            processEventsUntil([opened] { return !opened->applications().empty(); }, 2000);
        }
        return centre;
    }
    // Selects Target and takes its snapshot.
    bool inspectTarget() {
        model()->setSelectedApplicationID("org.example.Target");
        model()->inspect();
        return processEventsUntil([this] { return model()->snapshot().has_value(); });
    }

    ShellModel shell;
    ScopedLocalization localization;
    ViewHarness views;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
    std::shared_ptr<SteppedSleeper> sleeper = std::make_shared<SteppedSleeper>(clock);
    std::shared_ptr<ConsentingDesktop> desktop;
    std::shared_ptr<ScriptedPlanner> planner = std::make_shared<ScriptedPlanner>();
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    std::shared_ptr<RecordingOverlay> overlay = std::make_shared<RecordingOverlay>();
    int modelsMade = 0;
};

}  // namespace tessal::test
