#include "ModelDomain/Development/DevelopmentExternalTool.h"

namespace tessal {

bool DevelopmentExternalTool::operator==(const DevelopmentExternalTool& other) const {
    return name == other.name && description == other.description && inputSchema == other.inputSchema &&
           isReadOnly == other.isReadOnly && planModeRefusal == other.planModeRefusal;
}

}  // namespace tessal
