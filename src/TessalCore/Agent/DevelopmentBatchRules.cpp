/*
 * Decides whether one call of a model's batch must be refused because of the calls beside it. The
 * whole batch is first reduced to a set of facts, then each call is tested against those facts,
 * its own tool's rule and two pending states supplied by the caller. The tests run in a fixed
 * order and the first match gives the reply, so moving one changes which reason the model reads.
 */
#include "TessalCore/Agent/DevelopmentBatchRules.h"

#include "ModelDomain/Basics/DevelopmentToolTable.h"

namespace tessal {

DevelopmentBatchFacts DevelopmentBatchFacts::of(const std::vector<DevelopmentToolCall>& calls) {
    using Batch = DevelopmentToolBatchRule;
    DevelopmentBatchFacts facts;
    facts.callCount = calls.size();
    for (const auto& call : calls) {
        const DevelopmentToolRow* row = DevelopmentToolTable::find(call.name());
        // A name missing from the tool table sets no flag, yet it still counts in callCount and so
        // can break a tool's right to run alone.
        switch (row ? row->batchRule : Batch::none) {
            case Batch::none:
                break;
            case Batch::fileOperationAlone:
                facts.hasFileOperation = true;
                break;
            case Batch::folderAlone:
                facts.hasFolderTool = true;
                break;
            case Batch::planFirst:
                facts.hasPlanOrResume = true;
                break;
            case Batch::resumeFirst:
                // A resume sets both flags: the shared one triggers the plan rule, and its own one
                // selects which kind of call may pass it.
                facts.hasResume = true;
                facts.hasPlanOrResume = true;
                break;
            case Batch::question:
                facts.hasQuestion = true;
                break;
            case Batch::delegation:
                facts.hasDelegation = true;
                break;
        }
    }
    return facts;
}

std::optional<DevelopmentBatchRefusal> developmentBatchRefusal(const DevelopmentBatchFacts& facts,
                                                               const std::string& name, bool steeringPending,
                                                               bool answersPending) {
    using Rule = DevelopmentBatchRefusal::Rule;
    using Batch = DevelopmentToolBatchRule;
    const DevelopmentToolRow* row = DevelopmentToolTable::find(name);
    const Batch own = row ? row->batchRule : Batch::none;
    // Refuses every call of the batch, the move included: a move beside a read gives callCount 2,
    // and neither runs. The folder rule works the same way.
    if (facts.hasFileOperation && facts.callCount != 1) {
        return DevelopmentBatchRefusal{
            Rule::fileOperationAlone,
            "Call a move, rename or Trash tool alone, then inspect the resulting file layout.", true};
    }
    if (facts.hasFolderTool && facts.callCount != 1) {
        return DevelopmentBatchRefusal{
            Rule::folderToolAlone, "Call folder tools alone, then reconsider the next action in the active project.",
            true};
    }
    if (facts.hasPlanOrResume) {
        // With a resume in the batch only resume calls pass, so even a plan save beside it is
        // refused. Position does not matter: a call listed before the plan is refused too.
        const Batch allowed = facts.hasResume ? Batch::resumeFirst : Batch::planFirst;
        if (own != allowed) {
            return DevelopmentBatchRefusal{
                Rule::planFirst,
                "Not executed: save the plan first, then reconsider this action using the saved stages."};
        }
    }
    if (steeringPending) {
        return DevelopmentBatchRefusal{
            Rule::newGuidance,
            "Not executed: the user supplied new guidance. Reconsider this action using the latest update."};
    }
    // Pending answers stop even further questions. Otherwise question calls pass and the rest of
    // their batch is refused.
    if (answersPending || (facts.hasQuestion && own != Batch::question)) {
        return DevelopmentBatchRefusal{
            Rule::clarification,
            "Not executed: this batch asks for clarification. Reconsider this action after the user answers."};
    }
    // The hasQuestion test matters because only question calls get this far in a mixed batch;
    // without it they would be refused as well and nothing would run.
    if (facts.hasDelegation && !facts.hasQuestion && own != Batch::delegation) {
        return DevelopmentBatchRefusal{Rule::delegation,
                                       "Not executed: this batch delegates independent analysis. Reconsider this "
                                       "action after reading the subagent results."};
    }
    return std::nullopt;
}

}  // namespace tessal
