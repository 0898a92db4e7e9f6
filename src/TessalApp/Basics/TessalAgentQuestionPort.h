#pragma once

// The agent's question records, as the waiting-interactions set holds them.

#include "TessalCore/Agent/TessalUserInputRequest.h"
#include "TessalCore/Agent/TessalUserInputResponse.h"

namespace tessal {

struct TessalAgentQuestionPort {
    using Request = TessalUserInputRequest;
    using Response = TessalUserInputResponse;
};

}  // namespace tessal
