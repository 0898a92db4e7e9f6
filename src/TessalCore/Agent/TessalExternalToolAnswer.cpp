/*
 * Turns an application's result for an external tool into everything the run needs to answer the
 * call. The public entry point decides between error and success, and the local helper builds the
 * reply once, so the event and the tool message carry identical text.
 */
#include "TessalCore/Agent/TessalExternalToolAnswer.h"

#include "ModelDomain/Basics/BoundedText.h"

namespace tessal {

namespace {

TessalExternalToolAnswer answer(const DevelopmentToolCall& call, bool ok, const std::string& text,
                                std::optional<DevelopmentMessage> observation,
                                const TessalToolReplyBuilder& toolResponse) {
    std::string reply = toolResponse(ok, text, TessalExternalToolAnswer::maximumReplyBytes);
    std::optional<std::string> failure;
    if (!ok) failure = std::string(TessalExternalToolAnswer::errorFailure);
    DevelopmentEvent event(
        DevelopmentEvent::Kind::toolFinished,
        std::string(ok ? TessalExternalToolAnswer::finishedMessage : TessalExternalToolAnswer::errorMessage),
        call.name(), std::nullopt, std::nullopt, reply, std::move(failure));
    // Takes a copy of reply, as the event did; the string itself is moved only in the return
    // below, after its last use.
    DevelopmentMessage toolMessage("tool", reply, std::nullopt, call.name(), call.id);
    return TessalExternalToolAnswer{std::move(reply), std::move(event), std::move(toolMessage), std::move(observation)};
}

}  // namespace

std::string TessalExternalToolAnswer::decisionNote(const DevelopmentToolCall& call, const std::string& resultText) {
    // The byte limit covers only the result text; the tool name and separator come on top of it.
    return call.name() + std::string(noteSeparator) + boundedAgentPrefix(resultText, maximumNoteResultBytes);
}

TessalExternalToolAnswer TessalExternalToolAnswer::answering(
    const DevelopmentToolCall& call, const DevelopmentExternalResult& result,
    TessalDevelopmentToolImagePreparation& preparation, const std::optional<std::vector<std::string>>& capabilities,
    const TessalToolReplyBuilder& toolResponse) {
    // Returns before the preparation is touched, so a failed result costs no image work and cannot
    // throw an image error.
    if (result.isError) return answer(call, false, result.text, std::nullopt, toolResponse);
    // Runs before any part of the answer is built, so if it throws, no finished event exists for
    // the call.
    auto observation = preparation.observation(call.name(), result.images, capabilities);
    return answer(call, true, result.text, std::move(observation), toolResponse);
}

}  // namespace tessal
