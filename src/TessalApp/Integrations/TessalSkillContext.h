#pragma once

// What steering a queued message into a running agent task asks of the skill context
// loader (`TessalSkillContextLoader`) and gets back.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Integrations/TessalSkillSetup.h"
#include "TessalCore/Skills/TessalSkillCommand.h"

namespace tessal {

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
