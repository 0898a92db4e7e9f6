// What the send pipeline asks of the application model.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::keepChosenComposerMode() { newChatHeldInChat_ = false; }

}  // namespace tessal
