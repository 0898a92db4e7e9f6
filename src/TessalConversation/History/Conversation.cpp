/*
 * Converts one conversation to and from a JSON tree, member by member. Writing leaves out unset
 * members. Reading takes four required members and treats the rest as optional, building a
 * separate record that replaces the target at the end. The names and date coding used in one
 * direction have to match those in the other, or a saved chat does not load again.
 */
#include "TessalConversation/History/Conversation.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const Conversation& conversation) {
    // Eleven is the number of members below when every optional one is set. The order of the add
    // calls is the order of the keys in the text.
    json::ObjectWriter writer(11);
    writer.add("id", conversation.id.text());
    writer.add("title", conversation.title);
    writer.add("updatedAt", json::dateJson(conversation.updatedAt, JsonDateCoding::referenceSeconds));
    writer.add("messages", json::encodeArray(conversation.messages, JsonDateCoding::referenceSeconds));
    if (conversation.workspacePath) writer.add("workspacePath", *conversation.workspacePath);
    if (conversation.projectPath) writer.add("projectPath", *conversation.projectPath);
    if (conversation.contextByMessageID) {
        Json context = Json::object();
        // Appends straight to the object's storage, with no search for an existing key. The source
        // is a map, so its keys are already unique and come out sorted.
        for (const auto& [key, value] : *conversation.contextByMessageID)
            context.get_ref<Json::object_t&>().emplace_back(key, value);
        writer.add("contextByMessageID", std::move(context));
    }
    if (conversation.mode) writer.add("mode", *conversation.mode);
    if (conversation.queuedMessages) writer.add("queuedMessages", json::encodeArray(*conversation.queuedMessages));
    if (conversation.compaction)
        writer.add("compaction", json::encode(*conversation.compaction, JsonDateCoding::referenceSeconds));
    if (conversation.isUnread) writer.add("isUnread", *conversation.isUnread);
    json = writer.take();
}

void from_json(const Json& json, Conversation& conversation) {
    json::requireObject(json);
    // A failed member throws while this local is being filled, so the caller's record keeps its
    // old value.
    Conversation decoded;
    decoded.id = json::requiredUuid(json, "id");
    decoded.title = json::requiredString(json, "title");
    decoded.updatedAt =
        json::asDate(json::requiredValue(json, "updatedAt"), "updatedAt", JsonDateCoding::referenceSeconds);
    decoded.messages = json::decodeArray<ChatMessage>(json::requiredValue(json, "messages"), "messages",
                                                      JsonDateCoding::referenceSeconds);
    decoded.workspacePath = json::optionalString(json, "workspacePath");
    decoded.projectPath = json::optionalString(json, "projectPath");
    if (const Json* context = json::optionalValue(json, "contextByMessageID")) {
        json::requireObject(*context, "contextByMessageID");
        std::map<std::string, std::string> values;
        // The child path names the offending key when a value is not a string.
        for (const auto& [key, value] : context->items())
            values[key] = json::asString(value, json::childPath("contextByMessageID", key));
        decoded.contextByMessageID = std::move(values);
    }
    decoded.mode = json::optionalString(json, "mode");
    if (const Json* queued = json::optionalValue(json, "queuedMessages"))
        decoded.queuedMessages = json::decodeArray<TessalQueuedMessage>(*queued, "queuedMessages");
    decoded.compaction =
        json::optionalMember<TessalConversationCompaction>(json, "compaction", JsonDateCoding::referenceSeconds);
    decoded.isUnread = json::optionalBool(json, "isUnread");
    conversation = std::move(decoded);
}

}  // namespace tessal
