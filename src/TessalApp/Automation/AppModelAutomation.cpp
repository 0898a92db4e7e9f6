// The application's side of the automation centre: one model while the centre is open,
// over the desktop controller behind the user's consent. A goal that a chat hands over
// while the centre is open is passed on once, when its identifier changes.

#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

AutomationModel* AppModel::automation() const { return automation_.data(); }

AutomationModel* AppModel::openAutomation() {
    if (automation_) return automation_;
    AutomationModel* model = nullptr;
    if (makeAutomationModel) {
        model = makeAutomationModel(*this);
    } else {
        AutomationModel::Ports ports;
        ports.executor = executor_;
        ports.sleeper = sleeper_;
        ports.controller = AutomationControlling::desktop(computerWork_->consent());
        model = new AutomationModel(std::move(ports), this);
    }
    automation_ = model;
    // The goal waiting now is taken by `configure`; only a later goal is passed on here.
    const auto& waiting = computerWork_->pendingAgentGoal();
    auto seen = std::make_shared<std::optional<Uuid>>(waiting ? std::optional(waiting->id) : std::nullopt);
    connect(computerWork_, &TessalComputerWorkState::changed, model, [this, model, seen] {
        const auto goal = computerWork_->pendingAgentGoal();
        const auto id = goal ? std::optional(goal->id) : std::nullopt;
        if (id == *seen) return;
        *seen = id;
        if (goal) model->acceptPendingGoal(*goal);
    });
    model->configure(this);
    emit automationChanged();
    return model;
}

void AppModel::closeAutomation() {
    if (!automation_) return;
    auto* model = automation_.data();
    automation_.clear();
    computerWork_->disconnect(model);
    model->close();
    model->deleteLater();
    emit automationChanged();
}

}  // namespace tessal
