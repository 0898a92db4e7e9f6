#pragma once

// A follow-up message written while a response was running, waiting in its chat to be sent.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct TessalQueuedMessage {
    Uuid id;
    std::string content;

    bool operator==(const TessalQueuedMessage&) const = default;
};

// {"id": upper-case UUID text, "content": text}; both required.
void to_json(Json& json, const TessalQueuedMessage& message);
void from_json(const Json& json, TessalQueuedMessage& message);

}  // namespace tessal
