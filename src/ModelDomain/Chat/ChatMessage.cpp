#include "ModelDomain/Chat/ChatMessage.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {
namespace {

using Role = TessalChatMessageRole;
constexpr std::array<std::pair<Role, std::string_view>, 2> kRawValues{{
    {Role::user, "user"},
    {Role::assistant, "assistant"},
}};

std::optional<std::vector<TessalImageAttachment>> nonEmpty(std::vector<TessalImageAttachment> images) {
    if (images.empty()) return std::nullopt;
    return images;
}

Json imagesJson(const std::vector<TessalImageAttachment>& images) {
    return coding::arrayJson(images, [](const TessalImageAttachment& image) { return image.toJson(); });
}

std::vector<TessalImageAttachment> imagesValue(const Json& value, std::string_view key) {
    return coding::arrayOf<TessalImageAttachment>(value, key, TessalImageAttachment::fromJson);
}

}  // namespace

std::string_view toRaw(TessalChatMessageRole role) { return coding::rawOf(kRawValues, role); }

std::optional<TessalChatMessageRole> tessalChatMessageRoleFromRaw(std::string_view rawValue) {
    return coding::fromRawIn(kRawValues, rawValue);
}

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

std::optional<TessalChatMessageRole> ChatMessage::conversationRole() const { return tessalChatMessageRoleFromRaw(role); }

Json ChatMessage::toJson(JsonDateCoding dates) const {
    coding::ObjectWriter writer(9);
    writer.add("id", id.text());
    writer.add("role", role);
    writer.add("content", content);
    if (activity) writer.add("activity", activity->toJson(dates));
    if (suggestedQuestions) writer.add("suggestedQuestions", Json(*suggestedQuestions));
    if (images) writer.add("images", imagesJson(*images));
    if (developmentTaskFilename) writer.add("developmentTaskFilename", *developmentTaskFilename);
    if (capturedImages) writer.add("capturedImages", imagesJson(*capturedImages));
    if (parentResponseID) writer.add("parentResponseID", parentResponseID->text());
    return writer.take();
}

ChatMessage ChatMessage::fromJson(const Json& json, JsonDateCoding dates) {
    coding::objectValue(json, {});
    ChatMessage message;
    message.id = coding::requiredUuid(json, "id");
    message.role = coding::requiredString(json, "role");
    message.content = coding::requiredString(json, "content");
    if (const Json* activity = coding::optional(json, "activity")) {
        message.activity = coding::inside("activity", [&] { return ResponseActivity::fromJson(*activity, dates); });
    }
    if (const Json* questions = coding::optional(json, "suggestedQuestions")) {
        message.suggestedQuestions = coding::stringArray(*questions, "suggestedQuestions");
    }
    if (const Json* images = coding::optional(json, "images")) message.images = imagesValue(*images, "images");
    message.developmentTaskFilename = coding::optionalString(json, "developmentTaskFilename");
    if (const Json* images = coding::optional(json, "capturedImages")) {
        message.capturedImages = imagesValue(*images, "capturedImages");
    }
    message.parentResponseID = coding::optionalUuid(json, "parentResponseID");
    return message;
}

void to_json(Json& json, const ChatMessage& message) { json = message.toJson(); }
void from_json(const Json& json, ChatMessage& message) { message = ChatMessage::fromJson(json); }

}  // namespace tessal
