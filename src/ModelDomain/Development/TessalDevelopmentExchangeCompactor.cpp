#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"

#include <string>

#include "ModelDomain/Basics/BoundedText.h"
#include "ModelDomain/Development/BoundedDevelopmentMessages.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"

namespace tessal::TessalDevelopmentExchangeCompactor {
namespace {

std::vector<DevelopmentExchange> compactedAll(const std::vector<DevelopmentExchange>& exchanges) {
    std::vector<DevelopmentExchange> result;
    result.reserve(exchanges.size());
    for (const auto& exchange : exchanges) result.push_back(compact(exchange));
    return result;
}

}  // namespace

DevelopmentExchange compact(const DevelopmentExchange& exchange) {
    for (const auto& message : exchange.messages) {
        if (message.role == "user") return exchange;
    }
    std::vector<std::string> lines;
    for (const auto& message : exchange.messages) {
        if (message.role != "tool") continue;
        lines.push_back(message.toolName.value_or("tool") +
                        " recorded result: " + boundedAgentPrefix(message.content, toolResultBytes));
    }
    if (lines.empty()) {
        for (const auto& message : exchange.messages)
            lines.push_back(boundedAgentPrefix(message.content, messageBytes));
    }
    std::string text(header);
    text += '\n';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return DevelopmentExchange({DevelopmentMessage("assistant", std::move(text))});
}

std::vector<DevelopmentMessage> messages(const std::vector<DevelopmentMessage>& base,
                                         const std::vector<DevelopmentExchange>& exchanges, bool forceCompact,
                                         const TessalDevelopmentMessageBudget& budget) {
    const std::vector<DevelopmentExchange> first = forceCompact ? compactedAll(exchanges) : exchanges;
    try {
        return boundedDevelopmentMessages(base, first, budget.workingBytes);
    } catch (const DevelopmentAgentError& error) {
        if (error.kind() != DevelopmentAgentError::Kind::contextBudget) throw;
    }
    return boundedDevelopmentMessages(base, compactedAll(first), budget.maximumBytes);
}

}  // namespace tessal::TessalDevelopmentExchangeCompactor
