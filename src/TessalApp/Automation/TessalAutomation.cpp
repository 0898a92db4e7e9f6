/*
 * Opens and closes the one automation model and forwards later goals to it. Opening stores the
 * model and starts watching the computer work before the host binds it and the change is
 * announced.
 */
#include "TessalApp/Automation/TessalAutomation.h"

#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Automation/AutomationModel.h"

namespace tessal {

TessalAutomation::TessalAutomation(TessalAutomationHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {}

AutomationModel* TessalAutomation::model() const { return model_.data(); }

AutomationModel* TessalAutomation::openAutomation() {
    if (model_) return model_;
    AutomationModel* model = nullptr;
    if (makeAutomationModel) {
        model = makeAutomationModel(this);
    } else {
        AutomationModel::Ports ports;
        ports.executor = with_.executor;
        ports.sleeper = with_.sleeper;
        ports.controller = AutomationControlling::desktop(with_.computerWork->consent());
        model = new AutomationModel(std::move(ports), this);
    }
    model_ = model;
    // The goal waiting now is taken by `configure`; only a later goal is passed on here.
    auto* work = with_.computerWork;
    const auto& waiting = work->pendingAgentGoal();
    // Shared because the lambda's own captures are const. With goal A waiting at opening, changes
    // that still show A are skipped and a later B is passed on; once no goal waits, the record
    // empties and A would count as new again.
    auto seen = std::make_shared<std::optional<Uuid>>(waiting ? std::optional(waiting->id) : std::nullopt);
    connect(work, &TessalAgentToolsModel::changed, model, [work, model, seen] {
        const auto goal = work->pendingAgentGoal();
        const auto id = goal ? std::optional(goal->id) : std::nullopt;
        if (id == *seen) return;
        *seen = id;
        if (goal) model->acceptPendingGoal(*goal);
    });
    host_.bindAutomationModel(*model);
    emit modelChanged();
    return model;
}

void TessalAutomation::closeAutomation() {
    if (!model_) return;
    auto* model = model_.data();
    // Cleared before `close`, so that code asking for the model meanwhile gets null and a nested
    // call returns at once.
    model_.clear();
    // `deleteLater` keeps the object alive until the event loop deletes it, so the connection is
    // cut by hand.
    with_.computerWork->disconnect(model);
    model->close();
    model->deleteLater();
    emit modelChanged();
}

}  // namespace tessal
