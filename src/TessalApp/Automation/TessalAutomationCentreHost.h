#pragma once

// What the automation centre needs of the rest of the application: binding a new
// centre's model to the chats' side (their stop, the model choice, a waiting goal). The
// application model implements it.

namespace tessal {

class AutomationModel;

class TessalAutomationCentreHost {
public:
    virtual ~TessalAutomationCentreHost() = default;

    virtual void bindAutomationModel(AutomationModel& model) = 0;
};

}  // namespace tessal
