#include "TessalCore/Agent/DevelopmentBatchRules.h"

#include "ModelDomain/Development/TessalDevelopmentToolName.h"
#include "TessalCore/TaskState/TessalDevelopmentFileOperationTools.h"
#include "TessalCore/TaskState/TessalDevelopmentFolderTool.h"

namespace tessal {

DevelopmentBatchFacts DevelopmentBatchFacts::of(const std::vector<DevelopmentToolCall>& calls) {
    namespace Name = TessalDevelopmentToolName;
    DevelopmentBatchFacts facts;
    facts.callCount = calls.size();
    for (const auto& call : calls) {
        const std::string& name = call.name();
        facts.hasQuestion = facts.hasQuestion || name == Name::requestUserInput;
        facts.hasDelegation = facts.hasDelegation || name == Name::parallelTasks;
        facts.hasFolderTool = facts.hasFolderTool || TessalDevelopmentFolderTool::names().contains(name);
        facts.hasFileOperation = facts.hasFileOperation || TessalDevelopmentFileOperationTools::names().contains(name);
        facts.hasResume = facts.hasResume || name == Name::resumeTask;
        facts.hasPlanOrResume = facts.hasPlanOrResume || name == Name::updatePlan || name == Name::resumeTask;
    }
    return facts;
}

std::optional<DevelopmentBatchRefusal> developmentBatchRefusal(const DevelopmentBatchFacts& facts, const std::string& name,
                                                               bool steeringPending, bool answersPending) {
    namespace Name = TessalDevelopmentToolName;
    using Rule = DevelopmentBatchRefusal::Rule;
    if (facts.hasFileOperation && facts.callCount != 1) {
        return DevelopmentBatchRefusal{
            Rule::fileOperationAlone, "Call a move, rename or Trash tool alone, then inspect the resulting file layout.", true};
    }
    if (facts.hasFolderTool && facts.callCount != 1) {
        return DevelopmentBatchRefusal{
            Rule::folderToolAlone, "Call folder tools alone, then reconsider the next action in the active project.", true};
    }
    if (facts.hasPlanOrResume) {
        const std::string_view allowed = facts.hasResume ? Name::resumeTask : Name::updatePlan;
        if (name != allowed) {
            return DevelopmentBatchRefusal{
                Rule::planFirst, "Not executed: save the plan first, then reconsider this action using the saved stages."};
        }
    }
    if (steeringPending) {
        return DevelopmentBatchRefusal{
            Rule::newGuidance, "Not executed: the user supplied new guidance. Reconsider this action using the latest update."};
    }
    if (answersPending || (facts.hasQuestion && name != Name::requestUserInput)) {
        return DevelopmentBatchRefusal{
            Rule::clarification, "Not executed: this batch asks for clarification. Reconsider this action after the user answers."};
    }
    if (facts.hasDelegation && !facts.hasQuestion && name != Name::parallelTasks) {
        return DevelopmentBatchRefusal{
            Rule::delegation,
            "Not executed: this batch delegates independent analysis. Reconsider this action after reading the subagent results."};
    }
    return std::nullopt;
}

}  // namespace tessal
