/*
 * Builds chat messages and carries them to and from JSON. The role is held as text: an enum role
 * is turned into its word on construction, and conversationRole() looks the word up again on
 * demand, so a message with some other role still loads and is written back unchanged. Both make()
 * overloads end in the text one, which draws the id and drops an empty image list. The JSON
 * functions that take a date coding do the work, and the shorter ones call them with reference
 * seconds.
 */
#include "ModelDomain/Chat/ChatMessage.h"

#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using Role = TessalChatMessageRole;
constexpr std::array<std::pair<Role, std::string_view>, 2> kRoleRawValues{{
    {Role::user, "user"},
    {Role::assistant, "assistant"},
}};

// Turns an empty list into an absent one, so a message made without images writes no "images" key
// and compares equal to one whose images were never set.
std::optional<std::vector<TessalImageAttachment>> nonEmpty(std::vector<TessalImageAttachment> images) {
    if (images.empty()) return std::nullopt;
    return images;
}

}  // namespace

std::string_view toRaw(TessalChatMessageRole role) { return json::rawOf(kRoleRawValues, role); }

std::optional<TessalChatMessageRole> tessalChatMessageRoleFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kRoleRawValues, rawValue);
}

// In the initialisers the name in parentheses is the parameter, so the enum is converted and the
// member receives its word. Fields not listed here start absent.
ChatMessage::ChatMessage(Uuid id, TessalChatMessageRole role, std::string content,
                         std::optional<ResponseActivity> activity)
    : id(id), role(toRaw(role)), content(std::move(content)), activity(std::move(activity)) {}

ChatMessage::ChatMessage(Uuid id, std::string role, std::string content, std::optional<ResponseActivity> activity,
                         std::optional<std::vector<std::string>> suggestedQuestions)
    : id(id),
      role(std::move(role)),
      content(std::move(content)),
      activity(std::move(activity)),
      suggestedQuestions(std::move(suggestedQuestions)) {}

ChatMessage ChatMessage::make(TessalChatMessageRole role, std::string content,
                              std::vector<TessalImageAttachment> images) {
    return make(std::string(toRaw(role)), std::move(content), std::move(images));
}

ChatMessage ChatMessage::make(std::string role, std::string content, std::vector<TessalImageAttachment> images) {
    ChatMessage message(Uuid::random(), std::move(role), std::move(content));
    message.images = nonEmpty(std::move(images));
    return message;
}

std::optional<TessalChatMessageRole> ChatMessage::conversationRole() const {
    return tessalChatMessageRoleFromRaw(role);
}

// Each optional field is written only when it is present, so absence survives a round trip. A list
// that is present but empty still gets its key. The date coding matters only to the activity log,
// the one field with dates.
void to_json(Json& json, const ChatMessage& message, JsonDateCoding dates) {
    // Nine keys are written when every optional field is present.
    json::ObjectWriter writer(9);
    writer.add("id", message.id.text());
    writer.add("role", message.role);
    writer.add("content", message.content);
    if (message.activity) writer.add("activity", json::encode(*message.activity, dates));
    if (message.suggestedQuestions) writer.add("suggestedQuestions", Json(*message.suggestedQuestions));
    if (message.images) writer.add("images", json::encodeArray(*message.images));
    if (message.developmentTaskFilename) writer.add("developmentTaskFilename", *message.developmentTaskFilename);
    if (message.capturedImages) writer.add("capturedImages", json::encodeArray(*message.capturedImages));
    if (message.parentResponseID) writer.add("parentResponseID", message.parentResponseID->text());
    json = writer.take();
}

void from_json(const Json& json, ChatMessage& message, JsonDateCoding dates) {
    json::requireObject(json);
    // Fields are gathered in a local message and moved out at the end, so an exception half way
    // leaves the caller's message as it was.
    ChatMessage decoded;
    decoded.id = json::requiredUuid(json, "id");
    decoded.role = json::requiredString(json, "role");
    decoded.content = json::requiredString(json, "content");
    decoded.activity = json::optionalMember<ResponseActivity>(json, "activity", dates);
    if (const Json* questions = json::optionalValue(json, "suggestedQuestions")) {
        decoded.suggestedQuestions = json::asStringArray(*questions, "suggestedQuestions");
    }
    if (const Json* images = json::optionalValue(json, "images")) {
        // The list is taken as stored: nonEmpty() is not applied here, so an empty array stays an
        // empty list and does not become absent.
        decoded.images = json::decodeArray<TessalImageAttachment>(*images, "images");
    }
    decoded.developmentTaskFilename = json::optionalString(json, "developmentTaskFilename");
    if (const Json* images = json::optionalValue(json, "capturedImages")) {
        decoded.capturedImages = json::decodeArray<TessalImageAttachment>(*images, "capturedImages");
    }
    decoded.parentResponseID = json::optionalUuid(json, "parentResponseID");
    message = std::move(decoded);
}

void to_json(Json& json, const ChatMessage& message) { to_json(json, message, JsonDateCoding::referenceSeconds); }
void from_json(const Json& json, ChatMessage& message) { from_json(json, message, JsonDateCoding::referenceSeconds); }

}  // namespace tessal
