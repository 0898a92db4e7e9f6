#include "TessalApp/Integrations/TessalIntegrations.h"

#include <QPointer>
#include <utility>

#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

TessalIntegrations::TessalIntegrations(Collaborators collaborators, QObject* parent)
    : QObject(parent), with_(std::move(collaborators)) {
    connect(this, &TessalIntegrations::skillsInstalled, with_.composerSkills, &TessalComposerSkillsModel::refresh);
    connect(this, &TessalIntegrations::skillsInstalled, with_.skills, &TessalSkillsPresentation::refresh);
    if (!with_.agentRequests) return;
    connect(with_.quitState, &TessalQuitState::quitStarted, this, &TessalIntegrations::refreshManageGate);
    with_.foregroundRun->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->refreshManageGate();
    });
    refreshManageGate();
}

void TessalIntegrations::refreshManageGate() {
    with_.mcpConnections->setCanManage(with_.agentRequests->canManageMCPConnections());
}

}  // namespace tessal
