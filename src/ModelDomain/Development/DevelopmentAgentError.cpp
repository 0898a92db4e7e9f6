/*
 * Builds the sentence of a development agent error from its kind, an optional reason and an
 * optional language. The constructor decides whether the reason is kept, and both public methods
 * pass the stored values to describe.
 */
#include "ModelDomain/Development/DevelopmentAgentError.h"

#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

std::string describe(DevelopmentAgentError::Kind kind, const std::string& reason,
                     std::optional<TessalResourceLanguage> language) {
    namespace text = TessalModelDomainText;
    using Kind = DevelopmentAgentError::Kind;
    // The two kinds with a reason hand the optional language straight on; the others pick the
    // overload with or without a language themselves.
    switch (kind) {
        case Kind::unsupportedModel:
            return text::developmentUnsupportedModel(reason, language);
        case Kind::invalidTool:
            return text::developmentInvalidTool(reason, language);
        case Kind::invalidGoal:
            return language ? text::developmentInvalidGoal(*language) : text::developmentInvalidGoal();
        case Kind::noCodingModel:
            return language ? text::developmentNoCodingModel(*language) : text::developmentNoCodingModel();
        case Kind::alreadyRunning:
            return language ? text::developmentAlreadyRunning(*language) : text::developmentAlreadyRunning();
        case Kind::contextBudget:
            return language ? text::contextBudget(*language) : text::contextBudget();
    }
    return {};
}

}  // namespace

DevelopmentAgentError::DevelopmentAgentError(Kind kind, std::string reason) : kind_(kind) {
    // Other kinds drop the reason: contextBudget built with "too long" stores an empty string. A
    // new kind that shows its reason must be added here as well as in describe.
    if (kind == Kind::unsupportedModel || kind == Kind::invalidTool) reason_ = std::move(reason);
}

std::string DevelopmentAgentError::message() const { return describe(kind_, reason_, std::nullopt); }

std::string DevelopmentAgentError::errorDescription(TessalResourceLanguage language) const {
    return describe(kind_, reason_, language);
}

}  // namespace tessal
