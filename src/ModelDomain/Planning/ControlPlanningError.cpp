/*
 * Builds the errors for an unusable proposal or instruction and words them for two readers, the
 * user and the model. A rejection code is turned into its English sentence at once, so the user's
 * wording is recovered later by looking that sentence up. The language is read when the text is
 * asked for, not when the error is made.
 */
#include "ModelDomain/Planning/ControlPlanningError.h"

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

ControlPlanningError ControlPlanningError::invalidProposal(std::string detail) {
    return ControlPlanningError(Kind::invalidProposal, std::move(detail));
}

ControlPlanningError ControlPlanningError::rejected(TessalControlProposalRejection rejection) {
    return invalidProposal(TessalControlProposalRejections::englishDetail(rejection));
}

ControlPlanningError ControlPlanningError::invalidInstruction() {
    return ControlPlanningError(Kind::invalidInstruction, {});
}

std::string ControlPlanningError::errorDescription() const {
    const auto language = tessalResourceLanguageSelection();
    switch (kind_) {
        case Kind::invalidProposal: {
            std::string shown = detail_;
            // The whole sentence must match; a detail that is no known rejection goes to the user
            // as carried.
            if (const auto rejection = TessalControlProposalRejections::byEnglishDetail(detail_)) {
                shown = TessalControlProposalRejections::detail(*rejection, language);
            }
            return TessalModelDomainText::controlInvalidProposal(shown, language);
        }
        case Kind::invalidInstruction:
            return TessalModelDomainText::controlInvalidInstruction(
                TessalTaskPromptLimits::formattedMaximumCharacters(language), language);
    }
    // Reached only if kind_ holds a value outside the enum, since both cases return.
    return {};
}

std::string ControlPlanningError::modelFeedback() const {
    const auto english = TessalResourceLanguage::english;
    switch (kind_) {
        case Kind::invalidProposal:
            return TessalModelDomainText::controlInvalidProposal(detail_, english);
        case Kind::invalidInstruction:
            return TessalModelDomainText::controlInvalidInstruction(
                TessalTaskPromptLimits::formattedMaximumCharacters(english), english);
    }
    return {};
}

}  // namespace tessal
