#pragma once

// The skill context of one request: the local skills its slash commands invoke, found
// in the user's and the project's skill folders, with the shipped skills the automatic
// setup chose for it, their instructions block and every command the agent may read
// resources of. Blocking; runs on a worker and wakes on the current task's cancellation.
// A message without anything in slash syntax, where automatic setup does not apply, is
// answered at once without touching the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "TessalApp/Integrations/TessalSkillContext.h"

namespace tessal {
class UserDefaults;
}

namespace tessal::TessalSkillContextLoader {

// Throws TessalSkillContextError (a leading slash command that names no skill, a
// document that is missing, not text or over 64 KiB), TessalSkillSetupError or
// CancellationError.
TessalLoadedSkillContext load(const TessalSkillContextRequest& request);

// The request of a prompt in `mode`: the home folder, the open project and the setup
// preferences (those of Chat without a development workspace).
TessalSkillContextRequest request(const std::string& prompt, ComposerMode mode,
                                  std::optional<std::filesystem::path> projectDirectory, bool hasDevelopmentWorkspace,
                                  const UserDefaults& defaults);

// The first word is "/" and one or more ASCII letters, digits, "-", "_", "." or ":".
bool isLeadingSlashCommand(std::string_view prompt);

}  // namespace tessal::TessalSkillContextLoader
