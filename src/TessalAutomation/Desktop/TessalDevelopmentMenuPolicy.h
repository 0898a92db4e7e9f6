#pragma once

// Lets a click on an exactly recognised menu of a development application run
// without review when the user's goal asks for that very operation.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalAutomation/Desktop/AutomationDecision.h"
#include "TessalAutomation/Desktop/NativeElementInfo.h"

namespace tessal::TessalDevelopmentMenuPolicy {

// `labels` are the element's labels with the value included. No value when the
// ordinary click rules decide.
std::optional<AutomationDecision> evaluate(const NativeElementInfo& element, const std::vector<std::string>& labels,
                                           std::string_view goal);

}  // namespace tessal::TessalDevelopmentMenuPolicy
