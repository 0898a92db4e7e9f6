/*
 * Both gates are worked out anew from the navigation and the composer on every read, so the two
 * stored flags serve change detection alone: a change in either source runs the refresh, which
 * announces just the gate whose answer moved. The toggle writes only to the navigation state. Tool
 * availability has no signal here and is as fresh as its last call, since it also depends on the
 * chat selection, the host and the quit state.
 */
#include "TessalApp/Workspace/TessalWorkspacePanelModel.h"

#include <utility>

#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Workspace/TessalWorkspaceText.h"

namespace tessal {

TessalWorkspacePanelModel::TessalWorkspacePanelModel(TessalWorkspacePanelHost& host, Collaborators collaborators,
                                                     QObject* parent)
    : QObject(parent),
      host_(host),
      executor_(std::move(collaborators.executor)),
      navigation_(collaborators.navigation),
      composer_(collaborators.composer),
      chats_(collaborators.chats),
      quitState_(collaborators.quitState) {
    // Taken before the connections exist, so the first refresh compares with the state at
    // construction; starting from false would announce a change that never happened when a gate is
    // already true.
    inspectorVisible_ = isInspectorVisible();
    canToggleInspector_ = canToggleInspector();
    connect(navigation_, &TessalAppNavigationState::changed, this, &TessalWorkspacePanelModel::refreshInspectorGates);
    connect(composer_, &TessalComposerModel::changed, this, &TessalWorkspacePanelModel::refreshInspectorGates);
}

void TessalWorkspacePanelModel::refreshInspectorGates() {
    const bool visible = isInspectorVisible();
    const bool toggle = canToggleInspector();
    // Both answers are computed and each stored flag is replaced before its signal goes out, so a
    // slot that causes another refresh compares with the new value and does not announce it twice.
    if (std::exchange(inspectorVisible_, visible) != visible) emit inspectorVisibleChanged();
    if (std::exchange(canToggleInspector_, toggle) != toggle) emit canToggleInspectorChanged();
}

bool TessalWorkspacePanelModel::isInspectorVisible() const {
    if (navigation_->hasTrackingSelection()) return true;
    if (composer_->mode() == ComposerMode::chat) return false;
    return navigation_->showWorkspace();
}

bool TessalWorkspacePanelModel::canToggleInspector() const {
    return navigation_->hasTrackingSelection() || composer_->mode() != ComposerMode::chat;
}

void TessalWorkspacePanelModel::toggleInspector() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (navigation_->hasTrackingSelection()) {
        // Dropping the selection alone is not enough: outside Chat mode with showWorkspace still
        // true, isInspectorVisible would stay true and the panel would remain open. Clearing both
        // closes it in one press.
        navigation_->setTrackingSelection(std::nullopt);
        navigation_->setShowWorkspace(false);
        return;
    }
    if (composer_->mode() == ComposerMode::chat) return;
    navigation_->setShowWorkspace(!navigation_->showWorkspace());
}

TessalWorkspaceToolAvailability TessalWorkspacePanelModel::toolAvailability() const {
    TessalWorkspaceToolAvailability availability;
    const auto& selected = chats_->selectedID();
    if (selected && host_.canOpenSideChatFrom(*selected)) availability.sideChatConversationID = selected;
    availability.projectToolsEnabled = projectToolsEnabled();
    return availability;
}

bool TessalWorkspacePanelModel::projectToolsEnabled() const {
    return composer_->mode() != ComposerMode::chat && !quitState_->isQuitting();
}

QString TessalWorkspacePanelModel::inferenceSelection(const QString& modelLabel, const QString& effortTitle,
                                                      const QString& speedTitle) const {
    return QString::fromStdString(TessalWorkspaceText::inferenceSelection(
        modelLabel.toStdString(), effortTitle.toStdString(), speedTitle.toStdString()));
}

}  // namespace tessal
