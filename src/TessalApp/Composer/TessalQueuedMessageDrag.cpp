/*
 * Turns a drag payload into a two-key JSON object and back, picks the sole payload of a drop, and
 * finds the queue neighbour a one-step move lands on. Input that does not fit gives an empty
 * optional.
 */
#include "TessalApp/Composer/TessalQueuedMessageDrag.h"

#include <algorithm>

#include "Platform/Json.h"
#include "Platform/JsonCoding.h"

namespace tessal {

std::string TessalQueuedMessageDrag::encoded() const {
    json::ObjectWriter writer(2);
    writer.add("conversationID", conversationID.text());
    writer.add("messageID", messageID.text());
    return json::writeCompact(writer.take());
}

std::optional<TessalQueuedMessageDrag> TessalQueuedMessageDrag::decoded(std::string_view text) {
    try {
        const Json json = json::parse(text);
        // The count rules out extra keys; requiring both names below then leaves no other shape.
        if (!json.is_object() || json.size() != 2) return std::nullopt;
        return TessalQueuedMessageDrag{json::requiredUuid(json, "conversationID"),
                                       json::requiredUuid(json, "messageID")};
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<TessalQueuedMessageDrag> TessalQueuedMessageDrag::single(
    const std::vector<TessalQueuedMessageDrag>& payloads) {
    if (payloads.size() != 1) return std::nullopt;
    return payloads.front();
}

std::optional<Uuid> queuedMessageMoveTarget(const std::vector<Uuid>& queue, const Uuid& messageID, int offset) {
    const auto found = std::find(queue.begin(), queue.end(), messageID);
    if (found == queue.end()) return std::nullopt;
    // Signed, so index 0 with offset -1 gives -1 and is refused; index 2 of three with +1 gives 3,
    // the size, and is refused too.
    const auto position = (found - queue.begin()) + offset;
    if (position < 0 || position >= static_cast<std::ptrdiff_t>(queue.size())) return std::nullopt;
    return queue[static_cast<std::size_t>(position)];
}

}  // namespace tessal
