#pragma once

// The integrations as the views reach them: the skills browser, the composer's skill picker
// and the MCP connections. It only holds the three models, which are made and wired by the
// application model; everything else is theirs.

#include <QObject>

#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"
#include "TessalApp/Integrations/TessalSkillsPresentation.h"

namespace tessal {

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
    };
    explicit TessalIntegrations(Collaborators collaborators, QObject* parent = nullptr);

    TessalSkillsPresentation* skills() const { return with_.skills; }
    TessalComposerSkillsModel* composerSkills() const { return with_.composerSkills; }
    MCPConnectionsModel* mcpConnections() const { return with_.mcpConnections; }

private:
    Collaborators with_;
};

}  // namespace tessal
