#pragma once

// Everything one development run is given besides the agent's own configuration: the
// task, the model request, the tools the application offers beside the native ones,
// and the handlers through which the run reaches the application.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Basics/DevelopmentMode.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/OneShotGate.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"
#include "TessalCore/Tools/CommandApproval.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

struct DevelopmentRunParameters {
    // Runs a call of one of `externalTools`; blocks until it has a result. A thrown
    // error becomes a failed tool reply, not the end of the run.
    using ExecuteExternalTool = std::function<DevelopmentExternalResult(const DevelopmentToolCall& call)>;
    // Acknowledges one applied steering message; blocks until done.
    using SteeringApplied = std::function<void(const TessalSteeringMessage& message)>;
    // Receives every progress event in order. Called from the run's thread (and from a
    // command runner's thread while a command streams output), never under a lock of
    // the agent; it only records or forwards the event and never blocks.
    using EventHandler = std::function<void(const DevelopmentEvent& event)>;
    // Puts an approval to the user: returns at once and answers later, from any thread,
    // through the reply (true approves). A cancelled run stops waiting at once, and an
    // answer that comes after that is ignored.
    using ApproveCommand = std::function<void(const CommandApproval& approval, OneShotReply<bool> reply)>;

    std::string goal;
    // The model the user selected; the provider makes the final choice.
    std::string model;
    // Lets the provider choose the model, unless the message carries images.
    bool automaticModelSelection = false;
    AgentEffort effort = AgentEffort::automatic;
    DevelopmentMode mode = DevelopmentMode::agent;
    // Earlier conversation, given to the model as reference data only.
    std::optional<std::string> conversationContext;
    std::vector<DevelopmentExternalTool> externalTools;
    // Absent: calls of external tools are refused as disconnected.
    ExecuteExternalTool executeExternalTool;
    // Absent: the run has no steering.
    std::shared_ptr<TessalSteeringInbox> steeringInbox;
    SteeringApplied onSteeringApplied;
    EventHandler onEvent;
    ApproveCommand approveCommand;
    // A stop the run honours before each model request, beside its task's own: the
    // application requests it when it starts quitting, before it declines a waiting
    // approval, so the decline wakes no further round.
    std::stop_token quit;
};

}  // namespace tessal
