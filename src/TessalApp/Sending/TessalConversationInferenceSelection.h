#pragma once

// What answers one chat (the provider, the model name and the effort), and how a failed
// run is reported. Values of one send; the application model's sending operations
// build and read them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Error.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"

namespace tessal {

struct TessalConversationInferenceSelection {
    std::shared_ptr<ModelProvider> provider;
    std::string model;
    AgentEffort effort = AgentEffort::automatic;

    // Unchanged without a list (automatic selection off); otherwise the router's pick
    // for the effort (`auto` ranks as `balanced` and stays `auto`). Throws
    // TessalAutomaticModelSelectionError when no installed model is eligible.
    TessalConversationInferenceSelection routingChat(const std::optional<std::vector<LocalModel>>& models) const;
};

enum class TessalConversationFailureRoute { project, compaction, webSearch, chat };

}  // namespace tessal
