// The application's side of the automation centre: a new centre's model is bound to the
// chats' side.

#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::bindAutomationModel(AutomationModel& model) {
    model.configure(*this, {modelSelection_, modelDownloads_, computerWork_, foregroundRun_, chatActions_});
}

}  // namespace tessal
