#pragma once

// The refusal a sidebar sheet shows itself: when an operation put a new error in the
// main window's banner, the sheet takes its text and the banner gets back what it
// showed before, so that the refusal goes with the sheet.

#include <QString>
#include <optional>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {

// The banner's new error text, else none (the banner is left as it is).
std::optional<QString> takeSheetRefusal(AppModel& model, const std::optional<TessalWorkspaceError>& before);
// The same refusal as the banner kept it, so that the sheet makes it when shown.
std::optional<TessalShownText> takeShownSheetRefusal(AppModel& model,
                                                     const std::optional<TessalWorkspaceError>& before);

}  // namespace tessal
