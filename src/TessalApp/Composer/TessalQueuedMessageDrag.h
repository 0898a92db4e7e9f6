#pragma once

// The payload a queued-message row offers while the user drags it to another place in
// the queue, and the exactly-one-payload rule of a drop. Rows drag only inside the
// window (a Qt Quick internal drag), so the payload normally never leaves the process;
// the JSON form is strict so that a later external drag cannot smuggle anything in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalQueuedMessageDrag {
    // The type under which the payload travels.
    static constexpr std::string_view contentType = "ai.tessal.queued-message";

    Uuid conversationID;
    Uuid messageID;

    // {"conversationID": upper-case UUID, "messageID": upper-case UUID}.
    std::string encoded() const;
    // Exactly those two keys, both UUID texts in any letter case; none otherwise.
    static std::optional<TessalQueuedMessageDrag> decoded(std::string_view text);
    // The one payload of a drop, or none unless exactly one came.
    static std::optional<TessalQueuedMessageDrag> single(const std::vector<TessalQueuedMessageDrag>& payloads);

    bool operator==(const TessalQueuedMessageDrag&) const = default;
};

// The target of a row's one-step move ("Move up" is -1, "Move down" +1): the id of the
// message `offset` places away from `messageID` in `queue`, or none at either end or
// when the message is not queued.
std::optional<Uuid> queuedMessageMoveTarget(const std::vector<Uuid>& queue, const Uuid& messageID, int offset);

}  // namespace tessal
