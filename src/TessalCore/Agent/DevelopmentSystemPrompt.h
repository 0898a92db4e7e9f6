#pragma once

// The system text of every development request and the opening messages built on it:
// the fixed instructions, the paragraphs that depend on the run (plan mode, connected
// tools, delegation, the project folder, attached images, effort), and the user's
// request with earlier conversation, summary, skills and image list. Composed once
// after set-up and again for a new project root when the conversation moves.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Basics/DevelopmentMode.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "TessalCore/TaskState/TessalDevelopmentSessionContext.h"

namespace tessal {

struct DevelopmentSystemPrompt {
    // What decides which paragraphs the system text holds.
    struct Conditions {
        DevelopmentMode mode = DevelopmentMode::agent;
        // Caller-supplied external tools that survived the plan-mode filter.
        std::size_t offeredExternalToolCount = 0;
        bool delegationAvailable = false;
        bool hasSessionImages = false;
        AgentEffort effort = AgentEffort::balanced;
        std::filesystem::path projectRoot;
    };

    // The thirteen fixed paragraphs, joined by line feeds.
    static const std::string& developmentInstructions();
    static std::string compose(const Conditions& conditions);
};

// The opening messages of every request: the system text, the project's guidance file
// when one was read, and the user's message (summary, request with at most the last
// 4096 bytes of earlier conversation, attached folders, skills, image list) carrying the
// attached images.
std::vector<DevelopmentMessage> developmentBaseMessages(const std::string& system, const std::string& goal,
                                                        const std::optional<std::string>& conversationContext,
                                                        const TessalDevelopmentSessionGuidance& guidance);

}  // namespace tessal
