/*
 * Decides whether the workspace inspector shows and which of its tools can be used. A tracking
 * selection comes first and shows the inspector in any composer mode; without one, chat mode hides
 * it and the other modes follow the stored `showWorkspace` flag.
 */
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Projects/TessalWorkspaceText.h"

namespace tessal {

bool AppModel::isWorkspaceInspectorVisible() const {
    if (appNavigation_->hasTrackingSelection()) return true;
    if (composer_->mode() == ComposerMode::chat) return false;
    return appNavigation_->showWorkspace();
}

bool AppModel::canToggleWorkspaceInspector() const {
    return appNavigation_->hasTrackingSelection() || composer_->mode() != ComposerMode::chat;
}

void AppModel::toggleWorkspaceInspector() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (appNavigation_->hasTrackingSelection()) {
        // Both are cleared: with the flag still set, the inspector would stay open outside chat
        // mode after the selection is gone, and the toggle would seem to do nothing.
        appNavigation_->setTrackingSelection(std::nullopt);
        appNavigation_->setShowWorkspace(false);
        return;
    }
    if (composer_->mode() == ComposerMode::chat) return;
    appNavigation_->setShowWorkspace(!appNavigation_->showWorkspace());
}

TessalWorkspaceToolAvailability AppModel::workspaceToolAvailability() const {
    TessalWorkspaceToolAvailability availability;
    // The identity stays unset when no chat is selected or the selected one cannot have a side
    // chat.
    if (selectedConversationID_ && canCreateSideChat(*selectedConversationID_))
        availability.sideChatConversationID = selectedConversationID_;
    availability.projectToolsEnabled = projectToolsEnabled();
    return availability;
}

bool AppModel::projectToolsEnabled() const { return composer_->mode() != ComposerMode::chat && !isShuttingDown_; }

QString AppModel::workspaceInferenceSelection(const QString& modelLabel, const QString& effortTitle,
                                              const QString& speedTitle) const {
    return QString::fromStdString(TessalWorkspaceText::inferenceSelection(
        modelLabel.toStdString(), effortTitle.toStdString(), speedTitle.toStdString()));
}

}  // namespace tessal
