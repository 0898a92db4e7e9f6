/*
 * Checks the images of a whole conversation against the limits on role, number, size and format,
 * throwing at the first breach, and converts single images to and from JSON. Decoding does not run
 * these checks, so a loaded image is unchecked until validate() sees its message.
 */
#include "ModelDomain/Chat/TessalImageAttachment.h"

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

// The length is tested first because substr throws when the offset lies past the end; data that is
// too short simply does not match.
bool hasSignature(std::string_view data, std::string_view signature, std::size_t offset = 0) {
    return data.size() >= offset + signature.size() && data.substr(offset, signature.size()) == signature;
}

// The declared type must match one of these texts exactly, and the data must begin with that
// format's signature. Nothing after the signature is examined.
bool matchesFormat(const TessalImageAttachment& image) {
    using namespace std::string_view_literals;
    std::string_view data = image.data;
    if (image.mimeType == "image/png") return hasSignature(data, "\x89PNG\r\n\x1a\n"sv);
    if (image.mimeType == "image/jpeg") return hasSignature(data, "\xFF\xD8\xFF"sv);
    // A WebP file has "RIFF" in bytes 0 to 3, a length in bytes 4 to 7, which is skipped, and
    // "WEBP" in bytes 8 to 11.
    if (image.mimeType == "image/webp") return hasSignature(data, "RIFF"sv) && hasSignature(data, "WEBP"sv, 8);
    return false;
}

}  // namespace

void TessalImageAttachment::validate(const std::vector<ChatMessage>& messages) {
    using Kind = TessalImageAttachmentError::Kind;
    // Both totals run over all messages, so three images in one and two in another count as five.
    std::size_t count = 0;
    std::size_t totalBytes = 0;
    for (const ChatMessage& message : messages) {
        // Messages without images pass whatever their role.
        if (!message.images || message.images->empty()) continue;
        const auto& images = *message.images;
        if (message.role != "user") throw TessalImageAttachmentError(Kind::invalidRole);
        count += images.size();
        if (count > maximumCount) throw TessalImageAttachmentError(Kind::tooManyImages);
        for (const TessalImageAttachment& image : images) {
            std::size_t size = image.data.size();
            // Checking each size before adding it keeps the sum from overflowing, as it can pass
            // the request limit by at most one image's size before the throw.
            if (size == 0 || size > maximumDataBytes) throw TessalImageAttachmentError(Kind::invalidSize);
            totalBytes += size;
            if (totalBytes > maximumRequestDataBytes) throw TessalImageAttachmentError(Kind::requestTooLarge);
            if (!matchesFormat(image)) throw TessalImageAttachmentError(Kind::unsupportedFormat);
        }
    }
}

void to_json(Json& json, const TessalImageAttachment& image) {
    json::ObjectWriter writer(4);
    writer.add("id", image.id.text());
    writer.add("name", image.name);
    writer.add("mimeType", image.mimeType);
    // Image bytes are in general not valid UTF-8, which JSON text requires, so they are stored as
    // Base64.
    writer.add("data", json::base64Encode(image.data));
    json = writer.take();
}

void from_json(const Json& json, TessalImageAttachment& image) {
    json::requireObject(json);
    TessalImageAttachment decoded;
    decoded.id = json::requiredUuid(json, "id");
    decoded.name = json::requiredString(json, "name");
    decoded.mimeType = json::requiredString(json, "mimeType");
    decoded.data = json::asBytes(json::requiredValue(json, "data"), "data");
    image = std::move(decoded);
}

}  // namespace tessal
