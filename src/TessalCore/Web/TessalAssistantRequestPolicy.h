#pragma once

// Classifies a user's message before it is answered: a fixed cascade of lower-case
// keyword tests in English, Turkish and Ukrainian and one test for links. No model, no
// state: the same text, flag and application names always give the same kind.

#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Web/TessalAssistantRequestKind.h"

namespace tessal::TessalAssistantRequestPolicy {

// `applicationNames`: the installed applications' names and programs (any case), which
// count as desktop words where they stand as whole words.
TessalAssistantRequestKind classify(std::string_view message, bool projectIsOpen,
                                    const std::vector<std::string>& applicationNames = {});

}  // namespace tessal::TessalAssistantRequestPolicy
