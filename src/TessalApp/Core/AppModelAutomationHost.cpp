// The application's side of the automation centre: a new centre's model is bound to the
// chats' side, and its goals are the computer work's.

#include "TessalApp/AgentTools/TessalComputerWorkRuns.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::bindAutomationModel(AutomationModel& model) {
    model.configure(*this, {modelSelection_, modelDownloads_, computerWork_, foregroundRun_, chatActions_});
}

bool AppModel::canStartAgentGoal(const Uuid& id) const { return computerWorkRuns_->canStartAgentGoal(id); }

void AppModel::agentGoalStarted(const Uuid& id) { computerWorkRuns_->agentGoalStarted(id); }

void AppModel::reportAgentProgress(const Uuid& requestID, const std::string& state,
                                   const std::vector<std::string>& trace, bool finished) {
    computerWorkRuns_->reportAgentProgress(requestID, state, trace, finished);
}

void AppModel::finishComputerActivity(const Uuid& requestID, ResponseActivity::State state) {
    computerWorkRuns_->finishComputerActivity(requestID, state);
}

}  // namespace tessal
