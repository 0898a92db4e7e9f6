#pragma once

// Classifies a user's message before it is answered: a fixed cascade of lower-case
// keyword tests in English, Turkish and Ukrainian and one test for links. No model, no
// state: the same text and flag always give the same kind.

#include <string_view>

#include "TessalCore/Web/TessalAssistantRequestKind.h"

namespace tessal::TessalAssistantRequestPolicy {

TessalAssistantRequestKind classify(std::string_view message, bool projectIsOpen);

}  // namespace tessal::TessalAssistantRequestPolicy
