/*
 * Holds the application's navigation choices and announces each write with two signals, the
 * property's own and then the general changed(). The value is stored before either signal, so a
 * slot reads the new state. The setters don't compare with the old value, so writing the same
 * value again still notifies.
 */
#include "TessalApp/Core/TessalAppNavigationState.h"

namespace tessal {

TessalAppNavigationState::TessalAppNavigationState(QObject* parent) : QObject(parent) {}

void TessalAppNavigationState::setDestination(Destination destination)
{
    destination_ = destination;
    emit destinationChanged();
    emit changed();
}

void TessalAppNavigationState::setSettingsSection(SettingsSection section)
{
    settingsSection_ = section;
    emit settingsSectionChanged();
    emit changed();
}

void TessalAppNavigationState::setShowSetup(bool show)
{
    showSetup_ = show;
    emit showSetupChanged();
    emit changed();
}

void TessalAppNavigationState::setShowScheduledTasks(bool show)
{
    showScheduledTasks_ = show;
    emit showScheduledTasksChanged();
    emit changed();
}

void TessalAppNavigationState::setShowAutomation(bool show)
{
    showAutomation_ = show;
    emit showAutomationChanged();
    emit changed();
}

void TessalAppNavigationState::setShowWorkspace(bool show)
{
    showWorkspace_ = show;
    emit showWorkspaceChanged();
    emit changed();
    // Showing the workspace clears the tracking selection after the workspace signals, so at the
    // first changed() the old selection is still readable.
    if (show)
        setTrackingSelection(std::nullopt);
}

void TessalAppNavigationState::setTrackingSelection(std::optional<TessalTrackingSelection> selection)
{
    trackingSelection_ = std::move(selection);
    emit trackingSelectionChanged();
    emit changed();
}

}  // namespace tessal
