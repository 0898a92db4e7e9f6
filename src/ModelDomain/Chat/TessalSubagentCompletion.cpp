/*
 * Converts a sub-agent's end state and report to and from JSON, with the state stored as its raw
 * text.
 */
#include "ModelDomain/Chat/TessalSubagentCompletion.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalSubagentCompletion& completion) {
    json::ObjectWriter writer(2);
    writer.add("state", std::string(toRaw(completion.state)));
    writer.add("summary", completion.summary);
    json = writer.take();
}

void from_json(const Json& json, TessalSubagentCompletion& completion) {
    json::requireObject(json);
    TessalSubagentCompletion decoded;
    // Reverses the toRaw call in to_json, so both mappings must know a state for it to survive a
    // round trip.
    decoded.state = json::asEnum<ResponseActivity::State>(json::requiredValue(json, "state"), "state",
                                                          responseActivityStateFromRaw);
    decoded.summary = json::requiredString(json, "summary");
    // Assigned only after both members have decoded; a throw before this leaves the target
    // unchanged.
    completion = std::move(decoded);
}

}  // namespace tessal
