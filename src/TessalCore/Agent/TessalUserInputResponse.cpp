/*
 * Converts the user's answers to and from JSON, keeping their order. Whether the ids belong to a
 * pending request is not looked at here; TessalUserInputTool::validate decides that.
 */
#include "TessalCore/Agent/TessalUserInputResponse.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalUserInputAnswer& answer) {
    json::ObjectWriter writer(2);
    writer.add("questionID", answer.questionID);
    writer.add("value", answer.value);
    json = writer.take();
}

void from_json(const Json& json, TessalUserInputAnswer& answer) {
    json::requireObject(json);
    answer = TessalUserInputAnswer(json::requiredString(json, "questionID"), json::requiredString(json, "value"));
}

void to_json(Json& json, const TessalUserInputResponse& response) {
    json::ObjectWriter writer(2);
    writer.add("requestID", response.requestID.text());
    writer.add("answers", json::encodeArray(response.answers));
    json = writer.take();
}

void from_json(const Json& json, TessalUserInputResponse& response) {
    json::requireObject(json);
    // Built apart and moved over at the end, so an exception from a bad id or answer leaves
    // `response` as it was.
    TessalUserInputResponse decoded;
    decoded.requestID = json::requiredUuid(json, "requestID");
    decoded.answers = json::decodeArray<TessalUserInputAnswer>(json::requiredValue(json, "answers"), "answers");
    response = std::move(decoded);
}

}  // namespace tessal
