#pragma once

// One message the user sends to a development run while it works. The sender chooses
// the id, and the run hands the same message back when it has applied it.

#include <string>
#include <utility>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalSteeringMessage {
    Uuid id;
    std::string content;

    TessalSteeringMessage(Uuid id, std::string content) : id(std::move(id)), content(std::move(content)) {}

    bool operator==(const TessalSteeringMessage&) const = default;
};

}  // namespace tessal
