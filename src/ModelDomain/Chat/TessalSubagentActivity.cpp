/*
 * Compares sub-agent logs and converts them to and from JSON. The overloads with a date coding do
 * the work and pass it on to the nested log; the shorter ones call them with referenceSeconds. A
 * log written with another coding must be read back with that same coding.
 */
#include "ModelDomain/Chat/TessalSubagentActivity.h"

#include "Platform/JsonCoding.h"

namespace tessal {

TessalSubagentActivity::TessalSubagentActivity(TessalSubagentIdentity identity, Date startedAt)
    : identity(std::move(identity)), activity(startedAt) {}

bool TessalSubagentActivity::operator==(const TessalSubagentActivity& other) const {
    return identity == other.identity && activity == other.activity && summary == other.summary;
}

void to_json(Json& json, const TessalSubagentActivity& activity, JsonDateCoding dates) {
    json::ObjectWriter writer(3);
    writer.add("identity", Json(activity.identity));
    writer.add("activity", json::encode(activity.activity, dates));
    // Tests presence, not content: an absent summary leaves the key out, while an empty one is
    // still handed to the writer.
    if (activity.summary) writer.add("summary", *activity.summary);
    json = writer.take();
}

void from_json(const Json& json, TessalSubagentActivity& activity, JsonDateCoding dates) {
    json::requireObject(json);
    // Filled first and moved out last, so a member that fails to decode leaves the caller's object
    // as it was.
    TessalSubagentActivity decoded;
    decoded.identity = json::requiredMember<TessalSubagentIdentity>(json, "identity");
    decoded.activity = json::requiredMember<ResponseActivity>(json, "activity", dates);
    decoded.summary = json::optionalString(json, "summary");
    activity = std::move(decoded);
}

void to_json(Json& json, const TessalSubagentActivity& activity) {
    to_json(json, activity, JsonDateCoding::referenceSeconds);
}
void from_json(const Json& json, TessalSubagentActivity& activity) {
    from_json(json, activity, JsonDateCoding::referenceSeconds);
}

}  // namespace tessal
