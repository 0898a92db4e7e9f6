#pragma once

// The small records of the follow-up queue: the composer's offered suggestion, and what
// steering a queued message into a running agent task asks of the skill context loader
// and gets back. For the queued message itself see TessalQueuedMessage.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Core/ComposerMode.h"
#include "TessalApp/Integrations/TessalSkillSetup.h"
#include "TessalCore/Skills/TessalSkillCommand.h"

namespace tessal {

// The first suggested question of the selected chat's last reply, offered in grey in
// the empty composer; computed on demand and never stored.
struct TessalComposerSuggestion {
    Uuid messageID;
    // As stored, not trimmed.
    std::string text;

    bool operator==(const TessalComposerSuggestion&) const = default;
};

// What the skill context of one steered message is loaded for.
struct TessalSkillContextRequest {
    std::string prompt;
    std::filesystem::path homeDirectory;
    std::optional<std::filesystem::path> projectDirectory;
    ComposerMode mode = ComposerMode::agent;
    // Automatic setup of shipped skills; off and without a catalogue unless filled in.
    TessalSkillSetupConfiguration setup;
};

// The skills a steered message names: the text that travels with it, the commands and
// catalogue the agent may read resources of, and whether loading installed skills.
struct TessalLoadedSkillContext {
    std::optional<std::string> text;
    std::vector<TessalSkillCommand> commands;
    std::vector<TessalSkillCommand> catalog;
    bool didInstallSkills = false;
};

}  // namespace tessal
