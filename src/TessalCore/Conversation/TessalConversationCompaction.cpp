/*
 * Writes the stored compaction record as a JSON object with three keys and reads it back. Each
 * direction has a form that takes the date encoding and a short form that fixes it to
 * referenceSeconds; reader and writer must agree on it, or createdAt changes meaning.
 */
#include "TessalCore/Conversation/TessalConversationCompaction.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalConversationCompaction& compaction, JsonDateCoding dates) {
    json::ObjectWriter object(3);
    object.add("summary", compaction.summary);
    object.add("throughMessageID", compaction.throughMessageID.text());
    object.add("createdAt", json::dateJson(compaction.createdAt, dates));
    json = object.take();
}

// Fields are filled in turn, so a throw at a later key leaves the earlier ones already
// overwritten.
void from_json(const Json& json, TessalConversationCompaction& compaction, JsonDateCoding dates) {
    json::requireObject(json);
    compaction.summary = json::requiredString(json, "summary");
    compaction.throughMessageID = json::requiredUuid(json, "throughMessageID");
    compaction.createdAt = json::asDate(json::requiredValue(json, "createdAt"), "createdAt", dates);
}

void to_json(Json& json, const TessalConversationCompaction& compaction) {
    to_json(json, compaction, JsonDateCoding::referenceSeconds);
}

void from_json(const Json& json, TessalConversationCompaction& compaction) {
    from_json(json, compaction, JsonDateCoding::referenceSeconds);
}

}  // namespace tessal
