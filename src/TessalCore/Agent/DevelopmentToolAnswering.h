#pragma once

// How a development run answers one tool call of a batch: the completion that every
// answered call ends with (tool message, the run control's observation, the finished
// event), and the one failure routine for a call whose handling threw, which ends the
// run on a cancellation or an unsaved checkpoint and otherwise reports the failure to
// the model, the checkpoint and the user so that the batch can go on.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/TaskState/TessalDevelopmentRunControl.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"

namespace tessal {

// What a tool handler answers a call with: the reply text, and the failure text the
// finished event carries when the call did not do what was asked.
struct DevelopmentToolAnswer {
    std::string reply;
    std::optional<std::string> failure;
    // The finished event's own message (an answer received, an integration finished);
    // absent: "<tool> finished", or "Tool could not complete" with a failure.
    std::optional<std::string> finishedMessage;
    // Plan and resume calls, and a repeated external action, are answered without an event.
    bool reportsFinish = true;
    // When set, answers the call in place of `complete`, for calls with events and an
    // order of their own; it runs outside the failure routine, like `complete`.
    std::function<void()> completion;
};

struct DevelopmentToolAnswering {
    // Characters of an error's description kept in the decision and the event.
    static constexpr std::size_t failureCharacters = 500;

    TessalDevelopmentRunProgress& progress;
    TessalDevelopmentRunControl& runControl;
    // The round's reply message and the tool messages answered so far.
    std::vector<DevelopmentMessage>& roundMessages;
    std::function<void(const DevelopmentEvent&)> onEvent;

    // Appends the call's tool message, lets the run control observe it, then sends
    // `toolFinished`: "<tool> finished", or "Tool could not complete" with `failure`.
    // An error of the observation is thrown (it ends the run) and no event is sent.
    void complete(const DevelopmentToolCall& call, const std::string& reply,
                  const std::optional<std::string>& failure = std::nullopt);
    // The same for a handler's answer. With its own event message, the event comes
    // before the observation; a plan or resume answer sends none.
    void complete(const DevelopmentToolCall& call, const DevelopmentToolAnswer& answer);

    // For an error caught while handling `call`, in this order: a CancellationError,
    // or any error once the task's stop was requested, throws a new CancellationError;
    // a TessalDevelopmentCheckpointFailure is thrown again; anything else is reported:
    // the decision "<tool> did not complete: <first 500 characters>" is recorded and
    // saved, the whole description with " Do not bypass a refused tool or project
    // boundary." becomes the unsuccessful reply (both in the model's English), and the
    // call completes with the failure text in the interface language. Errors of the save and of the observation are
    // thrown.
    void fail(const DevelopmentToolCall& call, std::exception_ptr error);

    // The description a failure report quotes: an Error's sentence, else what().
    static std::string description(const std::exception& error);
    // The same in English where the error can say it so: what the model and the saved
    // decisions read, as every other sentence the model gets is English.
    static std::string modelDescription(const std::exception& error);
};

}  // namespace tessal
