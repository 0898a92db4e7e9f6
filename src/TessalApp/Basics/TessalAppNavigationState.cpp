/*
 * Passes each navigation change through one helper that stores the value, emits that field's
 * signal and then the general one. The fields are independent except that showing the workspace
 * also clears the tracking selection.
 */
#include "TessalApp/Basics/TessalAppNavigationState.h"

namespace tessal {

TessalAppNavigationState::TessalAppNavigationState(QObject* parent) : QObject(parent) {}

template <typename T>
void TessalAppNavigationState::assign(T& field, T value, void (TessalAppNavigationState::*changedSignal)()) {
    // Stored before either signal, so a directly connected slot that calls the getter reads the
    // new value.
    field = std::move(value);
    emit(this->*changedSignal)();
    emit changed();
}

void TessalAppNavigationState::setDestination(Destination destination) {
    assign(destination_, destination, &TessalAppNavigationState::destinationChanged);
}

void TessalAppNavigationState::setSettingsSection(SettingsSection section) {
    assign(settingsSection_, section, &TessalAppNavigationState::settingsSectionChanged);
}

void TessalAppNavigationState::setShowSetup(bool show) {
    assign(showSetup_, show, &TessalAppNavigationState::showSetupChanged);
}

void TessalAppNavigationState::setShowScheduledTasks(bool show) {
    assign(showScheduledTasks_, show, &TessalAppNavigationState::showScheduledTasksChanged);
}

void TessalAppNavigationState::setShowAutomation(bool show) {
    assign(showAutomation_, show, &TessalAppNavigationState::showAutomationChanged);
}

void TessalAppNavigationState::setShowWorkspace(bool show) {
    assign(showWorkspace_, show, &TessalAppNavigationState::showWorkspaceChanged);
    // This second assignment makes showing emit changed() twice, and slots of the first round
    // still see the old selection. Hiding leaves the selection alone.
    if (show) setTrackingSelection(std::nullopt);
}

void TessalAppNavigationState::setTrackingSelection(std::optional<TessalTrackingSelection> selection) {
    assign(trackingSelection_, std::move(selection), &TessalAppNavigationState::trackingSelectionChanged);
}

}  // namespace tessal
