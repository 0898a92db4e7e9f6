#include "ModelDomain/Chat/TessalSubagentActivity.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {

TessalSubagentActivity::TessalSubagentActivity(TessalSubagentIdentity identity, Date startedAt)
    : identity(std::move(identity)), activity(startedAt) {}

bool TessalSubagentActivity::operator==(const TessalSubagentActivity& other) const {
    return identity == other.identity && activity == other.activity && summary == other.summary;
}

Json TessalSubagentActivity::toJson(JsonDateCoding dates) const {
    coding::ObjectWriter writer(3);
    writer.add("identity", identity.toJson());
    writer.add("activity", activity.toJson(dates));
    if (summary) writer.add("summary", *summary);
    return writer.take();
}

TessalSubagentActivity TessalSubagentActivity::fromJson(const Json& json, JsonDateCoding dates) {
    coding::objectValue(json, {});
    TessalSubagentActivity result;
    result.identity = coding::inside("identity", [&] {
        return TessalSubagentIdentity::fromJson(coding::required(json, "identity"));
    });
    result.activity = coding::inside("activity", [&] {
        return ResponseActivity::fromJson(coding::required(json, "activity"), dates);
    });
    result.summary = coding::optionalString(json, "summary");
    return result;
}

void to_json(Json& json, const TessalSubagentActivity& activity) { json = activity.toJson(); }
void from_json(const Json& json, TessalSubagentActivity& activity) { activity = TessalSubagentActivity::fromJson(json); }

}  // namespace tessal
