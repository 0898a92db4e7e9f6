/*
 * Gives providers a default step for calls with external tools: it refuses such tools and
 * otherwise forwards to the overload without them.
 */
#include "ModelDomain/ModelProvider.h"

#include "ModelDomain/DevelopmentExternalTool.h"
#include "ModelDomain/DevelopmentMessage.h"
#include "ModelDomain/DevelopmentStep.h"
#include "ModelDomain/ModelProviderError.h"

namespace tessal {

DevelopmentStep ModelProvider::developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                               AgentEffort effort, DevelopmentMode mode,
                                               const std::vector<DevelopmentExternalTool>& externalTools) {
    // Throwing keeps the tools from being dropped silently; an empty list is no obstacle.
    if (!externalTools.empty()) throw ModelProviderError::unsupportedTools();
    return developmentStep(model, messages, effort, mode);
}

}  // namespace tessal
