#include <exception>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {

DevelopmentRun::ToolHandler DevelopmentRun::handlerOf(DevelopmentToolRoute route) {
    switch (route) {
        case DevelopmentToolRoute::fileOperation:
            return &DevelopmentRun::fileOperationCall;
        case DevelopmentToolRoute::folder:
            return &DevelopmentRun::folderCall;
        case DevelopmentToolRoute::resume:
            return &DevelopmentRun::resumeTask;
        case DevelopmentToolRoute::plan:
            return &DevelopmentRun::updatePlan;
        case DevelopmentToolRoute::delegation:
            return &DevelopmentRun::parallelTasks;
        case DevelopmentToolRoute::question:
            return &DevelopmentRun::requestUserInput;
        case DevelopmentToolRoute::native:
            break;
    }
    return &DevelopmentRun::nativeTool;
}

std::vector<DevelopmentMessage> DevelopmentRun::dispatch(const std::vector<DevelopmentToolCall>& calls) {
    beginBatch(DevelopmentMessage("assistant", "", calls));
    dispatchBatch();
    return {roundMessages.begin() + 1, roundMessages.end()};
}

DevelopmentToolAnswering DevelopmentRun::answering() {
    return DevelopmentToolAnswering{*runProgress, runControl, roundMessages, parameters.onEvent};
}

void DevelopmentRun::dispatchBatch() {
    for (const DevelopmentToolCall& call : batchCalls) {
        task::checkCancellation();
        // Once steering is pending the rest of the batch is skipped, so it is not drained again.
        if (pendingSteering.empty() && parameters.steeringInbox) {
            pendingSteering = drainSteering(false);
            task::checkCancellation();
        }

        if (auto refusal =
                developmentBatchRefusal(batchFacts, call.name(), !pendingSteering.empty(), !answerMessages.empty())) {
            // A batch rule answers the call itself; the run control never sees it.
            roundMessages.push_back(DevelopmentToolReply::toolMessage(
                call, DevelopmentToolReply::toolResponse(false, refusal->text, kDevelopmentReplyBytes)));
            if (refusal->sendsEvent) {
                emit(DevelopmentEvent(DevelopmentEvent::Kind::toolFinished,
                                      TessalDevelopmentRunText::toolCouldNotComplete(), call.name(), std::nullopt,
                                      std::nullopt, std::nullopt, refusal->text));
            }
            continue;
        }

        std::optional<DevelopmentToolAnswer> answer;
        try {
            answer = handleCall(call);
        } catch (...) {
            answering().fail(call, std::current_exception());
        }
        if (answer && answer->completion)
            answer->completion();
        else if (answer)
            answering().complete(call, *answer);
    }
}

const DevelopmentExternalTool* DevelopmentRun::offeredExternalTool(const std::string& name) const {
    // The catalogue starts with the external tools set-up kept; the file-operation
    // definitions after them are routed by name before this lookup.
    for (std::size_t index = 0; index < offeredExternalToolCount && index < toolCatalogue.size(); ++index) {
        if (toolCatalogue[index].name == name) return &toolCatalogue[index];
    }
    return nullptr;
}

DevelopmentToolAnswer DevelopmentRun::handleCall(const DevelopmentToolCall& call) {
    // The table's own tools first, then the run's external tools, then native decoding.
    const DevelopmentToolRow* row = DevelopmentToolTable::find(call.name());
    if (row && row->route != DevelopmentToolRoute::native) return (this->*handlerOf(row->route))(call);
    if (const DevelopmentExternalTool* tool = offeredExternalTool(call.name())) return externalTool(call, *tool);
    // A tool that Plan mode left out says why, where its owner says so.
    for (const auto& tool : parameters.externalTools)
        if (tool.name == call.name() && !tool.isReadOnly && !tool.planModeRefusal.empty())
            throw DevelopmentAgentError::invalidTool(tool.planModeRefusal);
    return nativeTool(call);
}

std::optional<DevelopmentToolAnswer> DevelopmentRun::skipForNewSteering(const DevelopmentToolCall& call) {
    pendingSteering = drainSteering(false);
    task::checkCancellation();
    if (pendingSteering.empty()) return std::nullopt;
    DevelopmentToolAnswer skipped;
    skipped.completion = [this, call] {
        roundMessages.push_back(DevelopmentToolReply::skippedToolMessage(call, kDevelopmentReplyBytes));
    };
    return skipped;
}

DevelopmentToolAnswer DevelopmentRun::nativeTool(const DevelopmentToolCall& call) {
    using Kind = DevelopmentInvocation::Kind;
    const DevelopmentInvocation invocation = DevelopmentInvocation::decode(call);
    const Kind kind = invocation.kind();
    if (!DevelopmentToolTable::allowedIn(call.name(), parameters.mode)) {
        throw DevelopmentAgentError::invalidTool(
            "Plan mode is read-only. Editing files and executing commands are unavailable.");
    }
    if (kind == Kind::command) {
        DevelopmentWorkspace::validateCommand(invocation.as<DevelopmentInvocation::Command>().command);
    }
    emit(DevelopmentToolReply::toolStartedEvent(invocation, call.name()));

    switch (kind) {
        case Kind::list:
            return listFiles(invocation.as<DevelopmentInvocation::List>());
        case Kind::read:
            return readFile(invocation.as<DevelopmentInvocation::Read>());
        case Kind::search:
            return searchFiles(invocation.as<DevelopmentInvocation::Search>());
        case Kind::write:
            return writeFile(call, invocation.as<DevelopmentInvocation::Write>());
        case Kind::edit:
            return editFile(call, invocation.as<DevelopmentInvocation::Edit>());
        case Kind::command:
            return runCommand(call, invocation.as<DevelopmentInvocation::Command>());
    }
    throw DevelopmentAgentError::invalidTool("This tool is not available.");
}

}  // namespace tessal
