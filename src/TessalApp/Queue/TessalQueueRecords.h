#pragma once

// The composer's offered suggestion, the small record of the follow-up queue. For the
// queued message itself see TessalQueuedMessage; for the skill context a steered message
// loads, TessalSkillContext.

#include <string>

#include "Platform/Uuid.h"

namespace tessal {

// The first suggested question of the selected chat's last reply, offered in grey in
// the empty composer; computed on demand and never stored.
struct TessalComposerSuggestion {
    Uuid messageID;
    // As stored, not trimmed.
    std::string text;

    bool operator==(const TessalComposerSuggestion&) const = default;
};

}  // namespace tessal
