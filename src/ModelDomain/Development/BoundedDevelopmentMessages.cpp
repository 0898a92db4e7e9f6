#include "ModelDomain/Development/BoundedDevelopmentMessages.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"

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

// The compact JSON array of some messages without their images: its bytes are the
// messages' own, a comma between each two and the two brackets.
struct Measure {
    std::size_t bytes = 0;
    std::size_t count = 0;

    std::size_t arrayBytes() const { return 2 + bytes + (count > 0 ? count - 1 : 0); }
    Measure& operator+=(const Measure& other) {
        bytes += other.bytes;
        count += other.count;
        return *this;
    }
    Measure& operator-=(const Measure& other) {
        bytes -= other.bytes;
        count -= other.count;
        return *this;
    }
};

Measure measured(const std::vector<DevelopmentMessage>& messages) {
    Measure measure;
    for (const auto& message : messages) measure.bytes += TessalDevelopmentImageContext::textMessageBytes(message);
    measure.count = messages.size();
    return measure;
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
    // Each message is measured once: a removal subtracts its exchange's share.
    Measure total = measured(base);
    if (total.arrayBytes() > maximumBytes) throw DevelopmentAgentError::contextBudget();
    std::vector<Measure> shares;
    shares.reserve(exchanges.size());
    for (const auto& exchange : exchanges) {
        shares.push_back(measured(exchange.messages));
        total += shares.back();
    }
    std::vector<bool> kept(exchanges.size(), true);
    std::size_t keptCount = exchanges.size();
    // Removals take the oldest droppable exchange, never the newest, so the search
    // goes on from where the last one stopped.
    std::size_t next = 0;
    while (total.arrayBytes() > maximumBytes) {
        if (keptCount < 2) throw DevelopmentAgentError::contextBudget();
        while (next + 1 < exchanges.size() && !isDroppable(exchanges[next])) ++next;
        if (next + 1 >= exchanges.size()) throw DevelopmentAgentError::contextBudget();
        kept[next] = false;
        --keptCount;
        total -= shares[next];
        ++next;
    }
    std::vector<DevelopmentMessage> result = base;
    for (std::size_t index = 0; index < exchanges.size(); ++index) {
        if (kept[index])
            result.insert(result.end(), exchanges[index].messages.begin(), exchanges[index].messages.end());
    }
    return result;
}

}  // namespace tessal
