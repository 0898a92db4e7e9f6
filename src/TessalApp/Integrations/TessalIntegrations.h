#pragma once

// The integrations as the views reach them: the skills browser, the composer's skill picker
// and the MCP connections. It holds the three models, which the application model makes,
// keeps the MCP connections' manage gate on the agent requests' rule and tells both skill
// models of newly installed skills; everything else is theirs.

#include <QObject>
#include <memory>

#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"
#include "TessalApp/Integrations/TessalSkillsPresentation.h"

namespace tessal {

class TessalAgentRequestsModel;
class TessalForegroundRun;
class TessalQuitState;

class TessalIntegrations : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::TessalSkillsPresentation* skills READ skills CONSTANT)
    Q_PROPERTY(tessal::TessalComposerSkillsModel* composerSkills READ composerSkills CONSTANT)
    Q_PROPERTY(tessal::MCPConnectionsModel* mcpConnections READ mcpConnections CONSTANT)
public:
    struct Collaborators {
        TessalSkillsPresentation* skills = nullptr;
        TessalComposerSkillsModel* composerSkills = nullptr;
        MCPConnectionsModel* mcpConnections = nullptr;
        // Whether the connections may be managed now, and what that reads: the quit and
        // the run.
        TessalAgentRequestsModel* agentRequests = nullptr;
        TessalQuitState* quitState = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
    };
    explicit TessalIntegrations(Collaborators collaborators, QObject* parent = nullptr);

    TessalSkillsPresentation* skills() const { return with_.skills; }
    TessalComposerSkillsModel* composerSkills() const { return with_.composerSkills; }
    MCPConnectionsModel* mcpConnections() const { return with_.mcpConnections; }

    // A prompt's skill load installed skills: the picker and the browser read them again.
    void announceInstalledSkills() { emit skillsInstalled(); }

signals:
    void skillsInstalled();

private:
    void refreshManageGate();

    Collaborators with_;
};

}  // namespace tessal
