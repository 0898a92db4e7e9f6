#pragma once

// Whether a request asks for a catalogue skill's kind of work: the first clause must use
// one of the entry's actions, mention one of its topics, and put nothing before the action
// but request words ("please", "can you", "I want to"). Negations cancel it. Pure.

#include <string>
#include <string_view>
#include <vector>

#include "TessalApp/Integrations/TessalSkillSetupCatalog.h"

namespace tessal::TessalSkillSetupIntent {

bool matches(std::string_view text, const TessalSkillSetupCatalogEntry& entry);

// The lower-cased runs of letters and numbers of `text`.
std::vector<std::string> tokens(std::string_view text);

}  // namespace tessal::TessalSkillSetupIntent
