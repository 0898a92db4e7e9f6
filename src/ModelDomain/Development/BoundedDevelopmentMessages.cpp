#include "ModelDomain/Development/BoundedDevelopmentMessages.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Images/TessalDevelopmentImageContext.h"

namespace tessal {
namespace {

std::vector<DevelopmentMessage> joined(const std::vector<DevelopmentMessage>& base,
                                       const std::vector<DevelopmentExchange>& exchanges) {
    std::vector<DevelopmentMessage> result = base;
    for (const auto& exchange : exchanges) {
        result.insert(result.end(), exchange.messages.begin(), exchange.messages.end());
    }
    return result;
}

// An exchange without a plain user message: only tool rounds and screenshot observations.
bool isDroppable(const DevelopmentExchange& exchange) {
    for (const auto& message : exchange.messages) {
        if (message.role == "user" && !message.imageObservation) return false;
    }
    return true;
}

}  // namespace

std::vector<DevelopmentMessage> boundedDevelopmentMessages(const std::vector<DevelopmentMessage>& base,
                                                           const std::vector<DevelopmentExchange>& exchanges,
                                                           std::size_t maximumBytes) {
    TessalDevelopmentImageContext::validate(joined(base, exchanges));
    if (TessalDevelopmentImageContext::textMessageBytes(base) > maximumBytes) {
        throw DevelopmentAgentError::contextBudget();
    }
    std::vector<DevelopmentExchange> remaining = exchanges;
    while (true) {
        auto candidate = joined(base, remaining);
        if (TessalDevelopmentImageContext::textMessageBytes(candidate) <= maximumBytes) return candidate;
        if (remaining.size() < 2) throw DevelopmentAgentError::contextBudget();
        bool removed = false;
        for (std::size_t i = 0; i + 1 < remaining.size(); ++i) {
            if (isDroppable(remaining[i])) {
                remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
        if (!removed) throw DevelopmentAgentError::contextBudget();
    }
}

}  // namespace tessal
