// The application's side of the sidebar: the calls that are not AppModel's own.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::tellChatsChanged() { emit conversationsChanged(); }

}  // namespace tessal
