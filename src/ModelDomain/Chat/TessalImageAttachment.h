#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Chat/TessalImageBytes.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct ChatMessage;

// One image travelling with a message; `data` holds the encoded file bytes (PNG, JPEG
// or WebP), never decoded or altered here, and shared by the attachment's copies.
struct TessalImageAttachment {
    static constexpr std::size_t maximumCount = 4;
    static constexpr std::size_t maximumDataBytes = 8'388'608;
    static constexpr std::size_t maximumRequestDataBytes = 16'777'216;
    static constexpr std::size_t estimatedContextTokens = 4'096;

    Uuid id;
    std::string name;
    std::string mimeType;
    TessalImageBytes data;

    TessalImageAttachment() = default;
    TessalImageAttachment(Uuid id, std::string name, std::string mimeType, TessalImageBytes data)
        : id(id), name(std::move(name)), mimeType(std::move(mimeType)), data(std::move(data)) {}

    // Checks the images of a request in order (role, count, size, total size, format);
    // throws the first TessalImageAttachmentError found. Reads only role and images.
    static void validate(const std::vector<ChatMessage>& messages);

    bool operator==(const TessalImageAttachment&) const = default;
};

// {"id","name","mimeType","data" (base64)}, all required when read; not validated.
void to_json(Json& json, const TessalImageAttachment& image);
void from_json(const Json& json, TessalImageAttachment& image);

}  // namespace tessal
