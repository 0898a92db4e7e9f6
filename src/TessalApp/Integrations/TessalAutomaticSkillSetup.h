#pragma once

// Chooses the shipped trusted skills one request needs (by a slash command no local skill
// answers to, or, with automatic setup on in Work mode, by the request's intent), refuses
// a choice whose name another local skill already uses, and installs the missing ones into
// the user's skill folder. Blocking; runs on the skill loader's worker.

#include <string>
#include <vector>

#include "TessalApp/Integrations/TessalSkillContext.h"
#include "TessalCore/Skills/TessalLocalSkill.h"
#include "TessalCore/Skills/TessalSkillCommands.h"

namespace tessal {

struct TessalSkillSetupSelection {
    std::vector<std::string> identifiers;  // catalogue order
    bool installedAny = false;

    bool operator==(const TessalSkillSetupSelection&) const = default;
};

namespace TessalAutomaticSkillSetup {

// Throws TessalSkillSetupError or CancellationError; whatever was installed before a
// failure stays installed.
TessalSkillSetupSelection prepare(const TessalSkillContextRequest& request, const TessalSkillCommands& commands,
                                  const std::vector<TessalLocalSkill>& discoveredSkills);

// Where the catalogue skill `identifier` lives once installed.
std::filesystem::path expectedLocation(const TessalSkillSetupLocations& locations, const std::string& identifier);

}  // namespace TessalAutomaticSkillSetup
}  // namespace tessal
