/*
 * Converts a queued message to and from a JSON object, with its identifier stored as text.
 */
#include "TessalConversation/History/TessalQueuedMessage.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalQueuedMessage& message) {
    json::ObjectWriter writer(2);
    writer.add("id", message.id.text());
    writer.add("content", message.content);
    json = writer.take();
}

void from_json(const Json& json, TessalQueuedMessage& message) {
    json::requireObject(json);
    message.id = json::requiredUuid(json, "id");
    // The identifier is already assigned here, so an exception leaves the message partly updated.
    message.content = json::requiredString(json, "content");
}

}  // namespace tessal
