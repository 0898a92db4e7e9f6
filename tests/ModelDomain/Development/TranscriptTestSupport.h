// Small builders shared by the transcript-fitting tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentMessage.h"

namespace tessal::test {

inline DevelopmentMessage message(std::string role, std::string content) {
    return DevelopmentMessage(std::move(role), std::move(content));
}

// Runs work that must refuse a transcript for want of context.
inline void expectContextBudget(const std::function<void()>& work) {
    try {
        work();
        ADD_FAILURE() << "fitted a transcript that cannot fit";
    } catch (const DevelopmentAgentError& error) {
        EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::contextBudget);
    }
}

}  // namespace tessal::test
