/*
 * Turns the outcome of a tool call into the round's messages, the run control's observation and
 * the user's event. A handler's answer enters through the second complete overload, which passes
 * ordinary answers on to the first. An error enters through fail, which either throws to end the
 * run or builds an unsuccessful reply and ends in the first overload. The message list, run
 * control and progress are references to the run's own objects, so those must outlive this one.
 */
#include "TessalCore/Agent/DevelopmentToolAnswering.h"

#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/TaskState/TessalDevelopmentRunLimits.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {

std::string DevelopmentToolAnswering::description(const std::exception& error) {
    if (const auto* described = dynamic_cast<const Error*>(&error)) return described->message();
    return error.what();
}

// Only the two types tested here are asked for English by name; any other error falls back to
// description and keeps the wording it was created with.
std::string DevelopmentToolAnswering::modelDescription(const std::exception& error) {
    if (const auto* refusal = dynamic_cast<const DevelopmentAgentError*>(&error))
        return refusal->errorDescription(TessalResourceLanguage::english);
    if (const auto* images = dynamic_cast<const TessalImageAttachmentError*>(&error))
        return images->errorDescription(TessalResourceLanguage::english);
    return description(error);
}

void DevelopmentToolAnswering::complete(const DevelopmentToolCall& call, const std::string& reply,
                                        const std::optional<std::string>& failure) {
    // Appended before the observation, so the round already holds the call's answer if observe
    // throws.
    roundMessages.push_back(DevelopmentToolReply::toolMessage(call, reply));
    runControl.observe(call, reply);
    std::string message = failure ? TessalDevelopmentRunText::toolCouldNotComplete()
                                  : TessalDevelopmentRunText::toolFinished(call.name());
    if (onEvent) {
        onEvent(DevelopmentEvent(DevelopmentEvent::Kind::toolFinished, std::move(message), call.name(), std::nullopt,
                                 std::nullopt, reply, failure));
    }
}

void DevelopmentToolAnswering::complete(const DevelopmentToolCall& call, const DevelopmentToolAnswer& answer) {
    // Only answers with the standard event text take this path. The code below handles those with
    // a message of their own and those with reportsFinish false, which send no event even if
    // finishedMessage is set.
    if (answer.reportsFinish && !answer.finishedMessage) {
        complete(call, answer.reply, answer.failure);
        return;
    }
    // These answers report their end before the run control observes them.
    roundMessages.push_back(DevelopmentToolReply::toolMessage(call, answer.reply));
    if (answer.reportsFinish && onEvent) {
        onEvent(DevelopmentEvent(DevelopmentEvent::Kind::toolFinished, *answer.finishedMessage, call.name(),
                                 std::nullopt, std::nullopt, answer.reply, answer.failure));
    }
    runControl.observe(call, answer.reply);
}

void DevelopmentToolAnswering::fail(const DevelopmentToolCall& call, std::exception_ptr error) {
    // This local does not hide the text namespace used below, because a name before :: is looked
    // up only among namespaces, types and templates.
    std::string text;
    std::string modelText;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const TessalDevelopmentCheckpointFailure&) {
        // A failed save while a stop is pending counts as the stop, so the run ends as cancelled
        // rather than with a checkpoint error.
        if (task::isCancelled()) throw CancellationError();
        throw;
    } catch (const std::exception& other) {
        if (task::isCancelled()) throw CancellationError();
        text = description(other);
        modelText = modelDescription(other);
    }
    // Anything that is not a std::exception is not a failed step; it left above.
    // The model reads English whatever the interface language; the user's event keeps it.
    std::string failureText = text::graphemePrefix(text, failureCharacters);
    // Recorded and saved before the call is completed, so the checkpoint keeps the decision even
    // if the observation inside complete then ends the run.
    progress.state.recordDecision(call.name() +
                                  " did not complete: " + text::graphemePrefix(modelText, failureCharacters));
    progress.save();
    std::string reply =
        DevelopmentToolReply::toolResponse(false, modelText + " Do not bypass a refused tool or project boundary.",
                                           static_cast<std::int64_t>(TessalDevelopmentRunLimits::toolOutputBytes));
    // Passing failureText makes the optional engaged even when the text is empty, so the event is
    // worded as a call that could not complete.
    complete(call, reply, failureText);
}

}  // namespace tessal
