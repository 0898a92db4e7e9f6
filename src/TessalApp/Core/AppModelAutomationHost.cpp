// The application's side of the automation centre: a new centre's model is bound to the
// chats' side, and its goals are the computer work's.

#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalComputerWorkRuns.h"
#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::bindAutomationModel(AutomationModel& model) {
    model.configure(*hosts_, {parts_->modelSelection, parts_->modelDownloads, parts_->computerWork,
                              parts_->foregroundRun, parts_->chatActions});
}

void AppModel::Hosts::bindAutomationModel(AutomationModel& model) { app_.bindAutomationModel(model); }

bool AppModel::Hosts::canStartAgentGoal(const Uuid& id) const {
    return app_.parts_->computerWorkRuns->canStartAgentGoal(id);
}

void AppModel::Hosts::agentGoalStarted(const Uuid& id) { app_.parts_->computerWorkRuns->agentGoalStarted(id); }

void AppModel::Hosts::reportAgentProgress(const Uuid& requestID, const std::string& state,
                                          const std::vector<std::string>& trace, bool finished) {
    app_.parts_->computerWorkRuns->reportAgentProgress(requestID, state, trace, finished);
}

void AppModel::Hosts::finishComputerActivity(const Uuid& requestID, ResponseActivity::State state) {
    app_.parts_->computerWorkRuns->finishComputerActivity(requestID, state);
}

}  // namespace tessal
