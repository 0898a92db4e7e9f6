/*
 * Converts a request of questions to and from JSON, from the request down through its questions to
 * their options. The functions keep the names and the namespace by which nlohmann::json finds
 * conversions for a type, so they must stay beside the types in `tessal`.
 */
#include "TessalCore/Agent/TessalUserInputRequest.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalUserInputOption& option) {
    json::ObjectWriter writer(2);
    writer.add("label", option.label);
    writer.add("description", option.description);
    json = writer.take();
}

void from_json(const Json& json, TessalUserInputOption& option) {
    json::requireObject(json);
    // Both strings are read before the assignment, so a missing key throws with `option`
    // unchanged.
    option = TessalUserInputOption(json::requiredString(json, "label"), json::requiredString(json, "description"));
}

void to_json(Json& json, const TessalUserInputQuestion& question) {
    json::ObjectWriter writer(3);
    writer.add("id", question.id);
    writer.add("question", question.question);
    writer.add("options", json::encodeArray(question.options));
    json = writer.take();
}

void from_json(const Json& json, TessalUserInputQuestion& question) {
    json::requireObject(json);
    // Decoding fills a local value first: if the options turn out to be malformed, `question`
    // still holds what it had before.
    TessalUserInputQuestion decoded(json::requiredString(json, "id"), json::requiredString(json, "question"));
    decoded.options = json::decodeArray<TessalUserInputOption>(json::requiredValue(json, "options"), "options");
    question = std::move(decoded);
}

void to_json(Json& json, const TessalUserInputRequest& request) {
    json::ObjectWriter writer(2);
    writer.add("id", request.id.text());
    writer.add("questions", json::encodeArray(request.questions));
    json = writer.take();
}

void from_json(const Json& json, TessalUserInputRequest& request) {
    json::requireObject(json);
    // The same order as for a question: the target is replaced only after the id and the whole
    // list have been read.
    TessalUserInputRequest decoded;
    decoded.id = json::requiredUuid(json, "id");
    decoded.questions = json::decodeArray<TessalUserInputQuestion>(json::requiredValue(json, "questions"), "questions");
    request = std::move(decoded);
}

}  // namespace tessal
