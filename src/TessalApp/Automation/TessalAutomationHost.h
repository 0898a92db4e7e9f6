#pragma once

// What the automation centre and its models need of the rest of the application: binding
// a new centre's model to the chats' side (their stop, the model choice, a waiting goal),
// and the chat's side of a goal handed over to it: whether it may start, that it started,
// its progress and its end in the chat's reply. The application model implements it.

#include <string>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"

namespace tessal {

class AutomationModel;

class TessalAutomationHost {
public:
    virtual ~TessalAutomationHost() = default;

    virtual void bindAutomationModel(AutomationModel& model) = 0;
    // The handed-over goal `id` is still the chat's live request.
    virtual bool canStartAgentGoal(const Uuid& id) const = 0;
    virtual void agentGoalStarted(const Uuid& id) = 0;
    virtual void reportAgentProgress(const Uuid& requestID, const std::string& state,
                                     const std::vector<std::string>& trace, bool finished) = 0;
    virtual void finishComputerActivity(const Uuid& requestID, ResponseActivity::State state) = 0;
};

}  // namespace tessal
