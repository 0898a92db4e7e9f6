// The application's side of the automation centre: one model while the centre is open,
// over the desktop controller behind the user's consent.

#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

AutomationModel* AppModel::automation() const { return automation_.data(); }

AutomationModel* AppModel::openAutomation() {
    if (automation_) return automation_;
    AutomationModel::Ports ports;
    ports.executor = executor_;
    ports.sleeper = sleeper_;
    ports.controller = AutomationControlling::desktop(computerWork_->consent());
    auto* model = new AutomationModel(std::move(ports), this);
    automation_ = model;
    model->configure(this);
    emit automationChanged();
    return model;
}

void AppModel::closeAutomation() {
    if (!automation_) return;
    auto* model = automation_.data();
    automation_.clear();
    model->close();
    model->deleteLater();
    emit automationChanged();
}

}  // namespace tessal
