/*
 * Builds the note by placing the given tool names between a fixed opening and fixed advice. The
 * function keeps no state, so the same list gives the same text.
 */
#include "TessalCore/TaskState/TessalDevelopmentRecoveryGuidance.h"

namespace tessal::TessalDevelopmentRecoveryGuidance {

std::string stagnation(const std::vector<std::string>& tools) {
    std::string text = "The last tool round made no new progress. Repeated or unsuccessful actions: ";
    for (std::size_t index = 0; index < tools.size(); ++index) {
        // The separator goes before every name but the first, so "a" and "b" become "a, b". Order
        // and duplicates stay as the caller passed them.
        if (index > 0) text += ", ";
        text += tools[index];
    }
    // The advice starts with the full stop that ends the list of names, so the loop must not add
    // one.
    text +=
        ". Choose a different approach to the remaining task; do not repeat unchanged reads, identical writes, or "
        "refused commands. Use the actual tool failures and checkpoint to revise the plan or perform the next useful "
        "action. If discovery is repeating, stop listing the same folder or varying find filters. For a folder "
        "analysis, read a small number of relevant documents or representative files that have not been read, then "
        "answer using the collected evidence. Generic setup README/PLANS files may not describe the folder's actual "
        "purpose; use substantive project documents when available. If enough evidence is already available, return "
        "the findings now and state any limits. An analysis request does not require edits or a build. A new plan "
        "explanation alone is not progress. Preserve the original user scope, approvals, completed action records, and "
        "verification requirements. If blocked, explain the concrete blocker.";
    return text;
}

}  // namespace tessal::TessalDevelopmentRecoveryGuidance
