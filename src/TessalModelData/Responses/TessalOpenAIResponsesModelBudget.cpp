/*
 * Maps a model ID to its default context and its transcript budget. Both answers rest on one
 * family test, so a model cannot get the large context with the standard transcript or the
 * reverse.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesModelBudget.h"

#include "TessalModelData/Responses/TessalOpenAIResponsesRoute.h"

namespace tessal {

bool TessalOpenAIResponsesModelBudget::hasExpandedDevelopmentMessages(std::string_view model) {
    auto family = TessalOpenAIResponsesRoute::modelFamily(model);
    // An ID of no known family takes the fallback context and the standard budget.
    if (!family) return false;
    switch (*family) {
        case TessalOpenAIResponsesModelFamily::gpt6Astra:
        case TessalOpenAIResponsesModelFamily::gpt6Sol:
        case TessalOpenAIResponsesModelFamily::gpt61Sol:
            return true;
        case TessalOpenAIResponsesModelFamily::gpt6Luna:
        case TessalOpenAIResponsesModelFamily::gpt61Terra:
            return false;
    }
    // Reached just for a value outside the enumerators; without a default label, compilers can
    // warn when a new family is not handled above.
    return false;
}

std::int64_t TessalOpenAIResponsesModelBudget::defaultContextTokens(std::string_view model) {
    return hasExpandedDevelopmentMessages(model) ? 131'072 : fallbackContextTokens;
}

TessalDevelopmentMessageBudget TessalOpenAIResponsesModelBudget::developmentMessages(std::string_view model) {
    return hasExpandedDevelopmentMessages(model) ? expandedDevelopmentMessages
                                                 : TessalDevelopmentMessageBudget::standard;
}

}  // namespace tessal
