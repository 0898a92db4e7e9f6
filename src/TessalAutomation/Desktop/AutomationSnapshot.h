#pragma once

// A numbered text snapshot of one application's accessibility tree, as a model reads it.

#include <string>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct AutomationSnapshot {
    Uuid id;
    std::string applicationName;
    std::string applicationID;
    Date capturedAt;
    std::string text;

    bool operator==(const AutomationSnapshot&) const = default;
};

void to_json(Json& json, const AutomationSnapshot& value, JsonDateCoding dates);
void from_json(const Json& json, AutomationSnapshot& value, JsonDateCoding dates);

}  // namespace tessal
