#pragma once

// One command of the composer's slash picker: the built-in "/compact" or the slash
// command of one local skill, with the texts the picker shows and puts into the draft.

#include <optional>
#include <string>

#include "TessalCore/Skills/TessalSkillCommand.h"

namespace tessal {

struct TessalComposerCommand {
    // None: "/compact".
    std::optional<TessalSkillCommand> skill;

    static TessalComposerCommand compact() { return {}; }

    // "builtin:compact", or the skill's file path.
    std::string id() const;
    // What a query is matched against: "compact" or the skill command's name.
    std::string name() const;
    // "/compact" or "/" and the skill command's name.
    std::string invocation() const;
    // The built-in description in the interface language, or the skill's description.
    std::string detail() const;

    bool operator==(const TessalComposerCommand&) const = default;
};

}  // namespace tessal
