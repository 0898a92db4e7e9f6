/*
 * Supplies the fallback for providers without support for external tools: a non-empty list is
 * refused, an empty one continues as an ordinary step.
 */
#include "ModelDomain/Providers/ModelProvider.h"

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProviderError.h"

namespace tessal {

DevelopmentStep ModelProvider::developmentStep(const std::string& model,
                                               const std::vector<DevelopmentMessage>& messages, AgentEffort effort,
                                               DevelopmentMode mode,
                                               const std::vector<DevelopmentExternalTool>& externalTools) {
    if (!externalTools.empty()) throw ModelProviderError::unsupportedTools();
    // Four arguments select the pure virtual overload, so the call lands in the derived class's
    // own implementation.
    return developmentStep(model, messages, effort, mode);
}

}  // namespace tessal
