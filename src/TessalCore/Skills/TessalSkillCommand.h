#pragma once

// A skill's slash command: a unique lower-case name and the skill it activates.

#include <string>
#include <utility>

#include "TessalCore/Skills/TessalLocalSkill.h"

namespace tessal {

struct TessalSkillCommand {
    std::string name;  // without the slash; letters, digits and "-_.:" only
    TessalLocalSkill skill;

    TessalSkillCommand() = default;
    TessalSkillCommand(std::string name, TessalLocalSkill skill) : name(std::move(name)), skill(std::move(skill)) {}

    std::string id() const { return skill.fileURL.string(); }
    std::string invocation() const { return "/" + name; }

    bool operator==(const TessalSkillCommand&) const = default;
};

}  // namespace tessal
