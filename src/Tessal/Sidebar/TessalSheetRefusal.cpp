/*
 * Moves a new workspace error out of the model into a text for the sheet, then puts the earlier
 * error back.
 */
#include "Tessal/Sidebar/TessalSheetRefusal.h"

namespace tessal {

std::optional<QString> takeSheetRefusal(AppModel& model, const std::optional<TessalWorkspaceError>& before) {
    const auto refusal = takeShownSheetRefusal(model, before);
    return refusal ? std::optional(QString::fromStdString(refusal->text())) : std::nullopt;
}

std::optional<TessalShownText> takeShownSheetRefusal(AppModel& model,
                                                     const std::optional<TessalWorkspaceError>& before) {
    // An error equal to `before` counts as old and stays in the model.
    if (!model.workspaceError() || model.workspaceError() == before) return std::nullopt;
    auto refusal = model.statusLines()->shownError();
    model.setWorkspaceError(before);
    return refusal;
}

}  // namespace tessal
