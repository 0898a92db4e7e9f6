/*
 * Chooses one paragraph by effort level and wraps it in a fixed heading and a closing reminder
 * that other limits still hold. The output is prompt text only; nothing here enforces what it asks
 * for.
 */
#include "TessalCore/TaskState/TessalDevelopmentEffortGuidance.h"

namespace tessal::TessalDevelopmentEffortGuidance {

namespace {

// Helpers one coordinating run may start.
constexpr int kParallelHelperLimit = 3;

std::string paragraph(AgentEffort effort, bool delegationAvailable) {
    switch (effort) {
        // Automatic has no wording of its own and reads exactly like balanced.
        case AgentEffort::automatic:
        case AgentEffort::balanced:
            return "Handle routine feature work and normal debugging with focused inspection and relevant validation.";
        case AgentEffort::quick:
            return "Prefer a fast, contained approach for obvious tasks. Inspect what is needed and verify the change.";
        case AgentEffort::deep:
            return "Investigate complex failures and multi-file effects. Check assumptions and production risks.";
        case AgentEffort::extraHigh:
            return "Examine security boundaries, architecture dependencies and migration compatibility where relevant "
                   "to the task. Check failure paths and preserve existing data and contracts.";
        case AgentEffort::maximum:
            return "Focus deeply on the hardest single problem. Compare plausible causes or approaches, verify the "
                   "decisive evidence, and check the result against the original goal.";
        case AgentEffort::ultra:
            // Ultra is the one level that depends on delegation. Without it, the agent must not be
            // told to use parallel_tasks, so the text below describes a single focused assignment
            // instead. With it, the constant is written into the sentence as "3-helper limit",
            // which keeps the number in one place; changing it alters the wording only.
            if (delegationAvailable) {
                return "Coordinate large work by identifying independent read-only research or review questions. Use "
                       "the existing parallel_tasks tool only when independent work materially helps, within its " +
                       std::to_string(kParallelHelperLimit) +
                       "-helper limit. Integrate findings before dependent actions; do not invent parallel tasks or "
                       "delegate work simply to consume a budget.";
            }
            return "Complete this focused assignment with careful analysis and a clear result for the coordinating "
                   "task. Delegation is unavailable in this run.";
    }
    // Reached only by a value outside the listed levels; prompt() then still returns its heading
    // and closing sentence around an empty paragraph.
    return {};
}

}  // namespace

// The leading newline sets the text off from whatever it is appended to, and the space before
// "Existing" separates the reminder from the paragraph, which ends without one.
std::string prompt(AgentEffort effort, bool delegationAvailable) {
    return "\nEffort guidance: " + paragraph(effort, delegationAvailable) +
           " Existing execution, permission and verification limits still apply.";
}

}  // namespace tessal::TessalDevelopmentEffortGuidance
