/*
 * Lets the router replace the model name of a chat's selection, while the provider and the
 * requested effort pass through unchanged.
 */
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"

#include "ModelDomain/Planning/AgentModelRouter.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

TessalConversationInferenceSelection TessalConversationInferenceSelection::routingChat(
    const std::optional<std::vector<LocalModel>>& models) const {
    // An empty list is not the same as none: it still goes to the router.
    if (!models) return *this;
    const AgentEffort ranking = effort == AgentEffort::automatic ? AgentEffort::balanced : effort;
    const auto chosen = AgentModelRouter::selectModel(*models, model, ranking);
    if (!chosen) throw TessalAutomaticModelSelectionError(true);
    return {provider, chosen->name, effort};
}

}  // namespace tessal
