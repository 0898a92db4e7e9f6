#pragma once

// The agent's command approval for the user's approval setting; one mapping for the
// interactive and the scheduled runs.

#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"
#include "TessalCore/Steering/TessalProjectApprovalMode.h"

namespace tessal {

inline TessalProjectApprovalMode agentApprovalMode(TessalProjectApprovalModeSetting::Mode mode) {
    switch (mode) {
        case TessalProjectApprovalModeSetting::Mode::askForApproval:
            return TessalProjectApprovalMode::askForApproval;
        case TessalProjectApprovalModeSetting::Mode::approveForMe:
            return TessalProjectApprovalMode::approveForMe;
        case TessalProjectApprovalModeSetting::Mode::fullAccess:
            return TessalProjectApprovalMode::fullAccess;
    }
    return TessalProjectApprovalMode::approveForMe;
}

}  // namespace tessal
