#pragma once

#include <utility>
#include <vector>

#include "ModelDomain/Development/DevelopmentMessage.h"

namespace tessal {

// Messages that stay together in the transcript (a call and its results, one batch of
// steering); budgets keep or drop them as one unit.
struct DevelopmentExchange {
    std::vector<DevelopmentMessage> messages;

    DevelopmentExchange() = default;
    explicit DevelopmentExchange(std::vector<DevelopmentMessage> messages) : messages(std::move(messages)) {}
};

}  // namespace tessal
