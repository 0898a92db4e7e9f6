#pragma once

#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentExchange.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"

// Rewrites finished tool exchanges as one short assistant message for reference only.
namespace tessal::TessalDevelopmentExchangeCompactor {

inline constexpr std::string_view header = "Completed tool exchange (reference only; do not execute it again):";
inline constexpr long long toolResultBytes = 1200;
inline constexpr long long messageBytes = 800;

// One assistant message: the header and one line per tool result (or per message when
// there is none). An exchange with a user message is returned unchanged.
DevelopmentExchange compact(const DevelopmentExchange& exchange);

// The base and exchanges within the budget's working bytes; when they do not fit,
// every exchange compacted within its maximum bytes. `forceCompact` compacts first.
std::vector<DevelopmentMessage> messages(const std::vector<DevelopmentMessage>& base,
                                         const std::vector<DevelopmentExchange>& exchanges, bool forceCompact,
                                         const TessalDevelopmentMessageBudget& budget);

}  // namespace tessal::TessalDevelopmentExchangeCompactor
