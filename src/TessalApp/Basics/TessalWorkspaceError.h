#pragma once

// The error line the application model shows: one sentence, and whether the failure
// came from the local model's context limit (the notice then adds a hint). Every
// feature writes it through the status lines (`TessalStatusLines`).

#include <string>

namespace tessal {

struct TessalWorkspaceError {
    std::string message;
    bool showsLocalContextBudgetHelp = false;

    bool operator==(const TessalWorkspaceError&) const = default;
};

}  // namespace tessal
