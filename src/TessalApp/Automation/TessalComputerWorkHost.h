#pragma once

// What the agent's desktop tools and computer work need of the rest of the application
// besides the chats, the quit and the status line: whether a scheduled task runs, the
// end of the reply's generation, and the follow-up queue.
// The application model implements it; every call is made on the main thread.

#include <optional>
#include <string>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalComputerWorkHost {
public:
    virtual ~TessalComputerWorkHost() = default;

    // The end of the reply's generation.
    virtual void finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                  const std::optional<std::string>& detail) = 0;
    // The follow-up queue's run ended; `automaticallyContinue` lets the next message go.
    virtual void finishQueuedMessageRun(bool automaticallyContinue) = 0;
};

}  // namespace tessal
