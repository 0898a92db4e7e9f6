// The parallel_tasks tool of a run: up to three read-only helper runs per run, each a
// development agent of its own in plan mode on its own workspace of the project, whose
// merged findings answer the call and leave a note in the checkpoint.

#include <filesystem>
#include <memory>
#include <string>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Basics/BoundedText.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Agent/TessalParallelTaskRunner.h"
#include "TessalCore/Agent/TessalParallelTaskTool.h"

namespace tessal {
namespace {

constexpr std::int64_t kMaximumHelperTasks = 3;
constexpr long long kGoalBytes = 1000;
constexpr long long kConversationBytes = 500;
constexpr long long kGuidanceBytes = 2000;
constexpr long long kFindingsNoteBytes = 1024;

// One helper as a run of its own: nothing it does can change the project, ask the
// user, delegate or reach an integration, and with no session it keeps its checkpoint
// in a chat folder of its own.
TessalParallelHelperRun helperRun(std::shared_ptr<ModelProvider> client, std::filesystem::path projectURL) {
    return [client = std::move(client), projectURL = std::move(projectURL)](
               const TessalSubagentIdentity& identity, const TessalParallelTaskContext& context,
               const std::function<void(const DevelopmentEvent&)>& onActivity) {
        auto workspace = std::make_shared<DevelopmentWorkspace>(projectURL);
        DevelopmentAgent helper(client, workspace);
        helper.configureCommandApproval(TessalProjectApprovalMode::approveForMe);

        DevelopmentRunParameters parameters;
        parameters.goal = identity.prompt;
        parameters.model = context.model;
        parameters.automaticModelSelection = false;
        parameters.effort = context.effort;
        parameters.mode = DevelopmentMode::plan;
        parameters.conversationContext = context.conversation;
        parameters.onSteeringApplied = [](const TessalSteeringMessage&) {};
        parameters.onEvent = onActivity;
        parameters.approveCommand = [](const CommandApproval&, OneShotReply<bool> reply) { reply(false); };
        return helper.run(std::move(parameters)).finalMessage;
    };
}

}  // namespace

std::string DevelopmentRun::coordinationText() const {
    std::string guidance;
    for (const auto& message : userContextMessages) {
        if (!guidance.empty()) guidance += "\n\n";
        guidance += message.content;
    }
    return "Coordinating task (reference only):\n" + boundedAgentPrefix(trimmedGoal, kGoalBytes) +
           "\nEarlier conversation (reference only):\n" +
           boundedAgentSuffix(parameters.conversationContext.value_or(""), kConversationBytes) +
           "\nCurrent user guidance to preserve within this read-only assignment:\n" +
           boundedAgentSuffix(guidance, kGuidanceBytes);
}

DevelopmentToolAnswer DevelopmentRun::parallelTasks(const DevelopmentToolCall& call) {
    const auto& onSubagentEvent = agent.onSubagentEvent();
    if (!onSubagentEvent) throw DevelopmentAgentError::invalidTool("Subagents cannot delegate further work.");
    const std::vector<TessalParallelTask> tasks = TessalParallelTaskTool::decode(call);
    const std::int64_t total = usedHelperTasks + static_cast<std::int64_t>(tasks.size());
    if (total > kMaximumHelperTasks)
        throw DevelopmentAgentError::invalidTool("The three-subagent task budget is exhausted.");
    // Counted before the wait: a failed delegation used its helpers too.
    usedHelperTasks = total;

    std::string names;
    for (const auto& task : tasks) names += (names.empty() ? "" : ", ") + task.name;
    emit(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, "Running parallel research tasks", call.name(),
                          std::nullopt, std::nullopt, names));

    const TessalParallelTaskContext context(selectedModel.name, resolvedEffort, coordinationText());
    const TessalParallelTaskRunner runner(helperRun(client, workspace->rootURL()), onSubagentEvent,
                                          [](bool ok, const std::string& output, long long maximumBytes) {
                                              return DevelopmentToolReply::toolResponse(ok, output, maximumBytes);
                                          });
    std::string reply = runner.run(tasks, context, kDevelopmentReplyBytes);

    task().recordDecision("Read-only helper findings: " + boundedAgentPrefix(reply, kFindingsNoteBytes));
    saveProgress();
    return {std::move(reply), std::nullopt, std::string("Parallel research tasks finished")};
}

}  // namespace tessal
