// Calls of the application's external tools in a run. An action that is not read-only
// is recorded as started before it runs and never runs twice for the same task: a
// repeat is answered from the record. The result is recorded before anything else,
// even when the run was cancelled meanwhile; a good result's images reach the next
// request as an observation of the round.

#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Agent/TessalExternalToolAnswer.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {
namespace {

constexpr std::size_t kDescriptionCharacters = 100;

// "Using " and the tool's description; a long one ends at a word with an ellipsis.
std::string startedMessage(const std::string& description) {
    if (text::graphemeCount(description) <= kDescriptionCharacters)
        return TessalDevelopmentRunText::usingTool(description);
    std::string cut = text::graphemePrefix(description, kDescriptionCharacters);
    const bool atWordEnd = description[cut.size()] == ' ';
    if (const auto space = cut.find_last_of(' '); !atWordEnd && space != std::string::npos && space > 0)
        cut.resize(space);
    while (!cut.empty() && (cut.back() == ',' || cut.back() == ';' || cut.back() == ':' || cut.back() == '.'))
        cut.pop_back();
    return TessalDevelopmentRunText::usingTool(text::trimmed(cut) + "\u2026");
}

}  // namespace

DevelopmentToolAnswer DevelopmentRun::externalTool(const DevelopmentToolCall& call, DevelopmentExternalTool tool) {
    if (!parameters.executeExternalTool) throw DevelopmentAgentError::invalidTool("This integration is disconnected.");
    if (!tool.isReadOnly) {
        if (auto previous = runProgress->previousIntegration(call)) {
            const std::string output = "Previously attempted (" + std::string(toRaw(previous->status)) +
                                       "); this action was not executed again. " + previous->summary +
                                       " Inspect an unfinished or uncertain external outcome before retrying.";
            return {DevelopmentToolReply::toolResponse(previous->succeeded(), output, kDevelopmentReplyBytes),
                    std::nullopt, std::nullopt, false};
        }
    }

    emit(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, startedMessage(tool.description), call.name()));
    if (!tool.isReadOnly) runProgress->recordIntegrationStart(call);

    const DevelopmentExternalResult result = parameters.executeExternalTool(call);
    if (tool.isReadOnly) {
        task().recordDecision(TessalExternalToolAnswer::decisionNote(call, result.text));
        saveProgress();
    } else {
        runProgress->recordIntegration(call, result);
    }
    task::checkCancellation();

    TessalExternalToolAnswer answer =
        TessalExternalToolAnswer::answering(call, result, *toolImagePreparation, selectedModel.capabilities,
                                            [](bool ok, const std::string& output, long long maximumBytes) {
                                                return DevelopmentToolReply::toolResponse(ok, output, maximumBytes);
                                            });
    if (answer.observation) imageObservations.push_back(std::move(*answer.observation));
    return {std::move(answer.reply), answer.event.failure, answer.event.message};
}

}  // namespace tessal
