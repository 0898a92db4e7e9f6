#include "Tessal/Sidebar/TessalSheetRefusal.h"

namespace tessal {

std::optional<QString> takeSheetRefusal(AppModel& model, const std::optional<TessalWorkspaceError>& before) {
    if (!model.workspaceError() || model.workspaceError() == before) return std::nullopt;
    const auto message = model.workspaceError()->message;
    model.setWorkspaceError(before);
    return QString::fromStdString(message);
}

}  // namespace tessal
