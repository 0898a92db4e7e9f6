/*
 * Flattens the model's tool availability into a map of plain values that QML can read.
 */
#include "Tessal/Workspace/TessalWorkspaceToolsAvailability.h"

#include "TessalApp/Core/AppModelFeatures.h"

namespace tessal {

QVariantMap TessalWorkspaceToolsAvailability::read(QObject* model) const {
    auto* app = qobject_cast<AppModel*>(model);
    // A null object or one of another type gives the same two keys with everything off, so callers
    // need not test for missing entries.
    if (!app) return {{"projectToolsEnabled", false}, {"sideChatConversationID", QString()}};
    const auto availability = app->workspace()->panel()->toolAvailability();
    return {{"projectToolsEnabled", availability.projectToolsEnabled},
            {"sideChatConversationID", availability.sideChatConversationID
                                           ? QString::fromStdString(availability.sideChatConversationID->text())
                                           : QString()}};
}

}  // namespace tessal
