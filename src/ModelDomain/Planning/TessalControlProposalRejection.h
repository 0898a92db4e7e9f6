#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

// The ways a proposed desktop action is refused. Each has one sentence; the English
// sentence is what the model is told and what travels inside ControlPlanningError.
enum class TessalControlProposalRejection {
    unsupportedFields,
    applicationRequired,
    unexpectedApplication,
    explanationRequired,
    elementOutsideSnapshot,
    elementMissingFromSnapshot,
    applicationOnly,
    invalidWait,
    invalidWebURL,
    elementRequired,
    invalidTypedText,
    unsupportedNavigationKey,
    browserRequired,
};

struct TessalControlProposalRejections {
    static const std::vector<TessalControlProposalRejection>& allCases();
    // The rejection's sentence in `language`.
    static std::string detail(TessalControlProposalRejection rejection, TessalResourceLanguage language);
    static std::string englishDetail(TessalControlProposalRejection rejection);
    // The rejection whose English sentence is `englishDetail`, if any.
    static std::optional<TessalControlProposalRejection> byEnglishDetail(std::string_view englishDetail);
};

}  // namespace tessal
