#pragma once

#include <utility>

#include "ModelDomain/Development/DevelopmentMessage.h"

namespace tessal {

// A model client's reply for one step of the agent.
struct DevelopmentStep {
    DevelopmentMessage message;

    DevelopmentStep() = default;
    explicit DevelopmentStep(DevelopmentMessage message) : message(std::move(message)) {}
};

}  // namespace tessal
