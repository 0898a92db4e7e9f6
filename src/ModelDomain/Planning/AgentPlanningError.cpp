/*
 * Builds planning errors and turns their kind into text for the user. Only the kind and an
 * optional detail are stored; the wording is chosen each time errorDescription runs.
 */
#include "ModelDomain/Planning/AgentPlanningError.h"

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

AgentPlanningError AgentPlanningError::invalidDecision(std::string detail) {
    return AgentPlanningError(Kind::invalidDecision, std::move(detail));
}

std::string AgentPlanningError::errorDescription() const {
    namespace Text = TessalModelDomainText;
    // Asked for on each call, so an error created earlier follows a later change of language. The
    // one value serves both the message and the number formatted inside it.
    const auto language = tessalResourceLanguageSelection();
    switch (kind_) {
        case Kind::invalidDecision:
            return Text::agentInvalidDecision(detail_, language);
        case Kind::invalidGoal:
            return Text::agentInvalidGoal(TessalTaskPromptLimits::formattedMaximumCharacters(language), language);
        case Kind::noApplications:
            return Text::agentNoApplications(language);
        case Kind::noEligibleModel:
            return Text::agentNoEligibleModel(language);
        case Kind::inputTooLarge:
            return Text::agentInputTooLarge(language);
    }
    return {};
}

}  // namespace tessal
