#pragma once

// The agent's read_skill_resource tool for one run: reads a supporting file of a selected
// skill, or a companion skill's file that its SKILL.md links to, through the guarded
// skill reader. One call at a time; any thread.

#include <mutex>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Skills/TessalSkillCommand.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalSkillResourceTools {
public:
    // The one reply to every failed call, whatever its cause.
    static const std::string& failureText();

    TessalSkillResourceTools() = default;
    // `catalog` is extended by every command whose skill it does not hold yet.
    TessalSkillResourceTools(std::vector<TessalSkillCommand> commands, std::vector<TessalSkillCommand> catalog);

    // Adds selectable commands and catalogue entries; a later command replaces an earlier
    // one of the same name or skill, and the catalogue never holds a skill twice.
    void include(const std::vector<TessalSkillCommand>& commands, const std::vector<TessalSkillCommand>& catalog);

    static const std::vector<DevelopmentExternalTool>& definitions();
    static bool handles(const DevelopmentToolCall& call);

    // Throws only CancellationError (checked before and after reading).
    DevelopmentExternalResult execute(const DevelopmentToolCall& call);

private:
    void includeLocked(const std::vector<TessalSkillCommand>& commands, const std::vector<TessalSkillCommand>& catalog);
    DevelopmentExternalResult readCompanion(const std::string& path, const TessalSkillCommand& from);

    std::mutex mutex_;
    std::vector<TessalSkillCommand> commands_;  // guarded by mutex_
    std::vector<TessalSkillCommand> catalog_;   // guarded by mutex_
};

}  // namespace tessal
