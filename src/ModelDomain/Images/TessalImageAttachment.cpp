/*
 * Checks image attachments against the limits on role, count, size and format, and converts them
 * to and from JSON. validate goes through the messages in order and throws at the first broken
 * rule. An image must match its declared MIME type by its leading bytes. Decoding applies none of
 * these limits, so a decoded attachment still has to go through validate.
 */
#include "ModelDomain/Images/TessalImageAttachment.h"

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/RecordCoding.h"
#include "ModelDomain/Images/TessalImageAttachmentError.h"

namespace tessal {
namespace {

// The length is tested first because substr throws when the offset lies past the end; data that is
// too short simply does not match.
bool hasSignature(std::string_view data, std::string_view signature, std::size_t offset = 0) {
    return data.size() >= offset + signature.size() && data.substr(offset, signature.size()) == signature;
}

// The MIME type is compared exactly, so "image/jpg" or an upper-case spelling counts as
// unsupported.
bool matchesFormat(const TessalImageAttachment& image) {
    using namespace std::string_view_literals;
    std::string_view data = image.data;
    if (image.mimeType == "image/png") return hasSignature(data, "\x89PNG\r\n\x1a\n"sv);
    if (image.mimeType == "image/jpeg") return hasSignature(data, "\xFF\xD8\xFF"sv);
    // Bytes 4 to 7 of a RIFF file hold its size and vary, so they are skipped between the two
    // marks.
    if (image.mimeType == "image/webp") return hasSignature(data, "RIFF"sv) && hasSignature(data, "WEBP"sv, 8);
    return false;
}

}  // namespace

void TessalImageAttachment::validate(const std::vector<ChatMessage>& messages) {
    using Kind = TessalImageAttachmentError::Kind;
    // Both totals run across all messages: with a limit of four, two messages of three images each
    // fail at the second.
    std::size_t count = 0;
    std::size_t totalBytes = 0;
    for (const ChatMessage& message : messages) {
        // Absent and empty image lists are accepted for every role.
        if (!message.images || message.images->empty()) continue;
        const auto& images = *message.images;
        if (message.role != "user") throw TessalImageAttachmentError(Kind::invalidRole);
        count += images.size();
        if (count > maximumCount) throw TessalImageAttachmentError(Kind::tooManyImages);
        for (const TessalImageAttachment& image : images) {
            std::size_t size = image.data.size();
            // Tested before the running total, so a single oversized image is reported as
            // invalidSize and not as requestTooLarge.
            if (size == 0 || size > maximumDataBytes) throw TessalImageAttachmentError(Kind::invalidSize);
            totalBytes += size;
            if (totalBytes > maximumRequestDataBytes) throw TessalImageAttachmentError(Kind::requestTooLarge);
            if (!matchesFormat(image)) throw TessalImageAttachmentError(Kind::unsupportedFormat);
        }
    }
}

Json TessalImageAttachment::toJson() const {
    coding::ObjectWriter writer(4);
    writer.add("id", id.text());
    writer.add("name", name);
    writer.add("mimeType", mimeType);
    writer.add("data", json::base64Encode(data));
    return writer.take();
}

TessalImageAttachment TessalImageAttachment::fromJson(const Json& json) {
    coding::objectValue(json, {});
    TessalImageAttachment image;
    image.id = coding::requiredUuid(json, "id");
    image.name = coding::requiredString(json, "name");
    image.mimeType = coding::requiredString(json, "mimeType");
    image.data = coding::bytesValue(coding::required(json, "data"), "data");
    return image;
}

// The JSON library finds these free functions through the argument's namespace, which lets
// attachments convert inside containers too.
void to_json(Json& json, const TessalImageAttachment& image) { json = image.toJson(); }
void from_json(const Json& json, TessalImageAttachment& image) { image = TessalImageAttachment::fromJson(json); }

}  // namespace tessal
