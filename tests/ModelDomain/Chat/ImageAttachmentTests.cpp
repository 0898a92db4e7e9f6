/*
 * Checks which images a chat request may carry, how an attachment is coded as JSON, and that
 * copied messages share their image bytes. The validation cases build messages with small helpers,
 * run them through one function that turns the thrown error into an optional kind, and compare
 * that with the expected kind. Several cases break more than one rule on purpose, so the kind that
 * comes back also fixes the order of the checks. Limits are tested at the exact value and one step
 * beyond it.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using ErrorKind = TessalImageAttachmentError::Kind;

// These leading bytes alone are enough to pass as an image of their type, because validation does
// not go on to decode a picture.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);
const std::string kJpeg("\xFF\xD8\xFF", 3);

TessalImageAttachment image(std::string mimeType, std::string data) {
    return TessalImageAttachment(Uuid::random(), "image", std::move(mimeType), std::move(data));
}

// Pads the signature with zero bytes to the exact size. A size under 8 would cut the signature
// itself, so callers must stay at or above that.
TessalImageAttachment pngOfSize(std::size_t size) {
    std::string data = kPng;
    data.resize(size, '\0');
    return image("image/png", data);
}

// Sets the list directly and not through ChatMessage::make, so an empty list stays present. The
// role is plain text, which lets a case use one that is not recognized, such as "User".
ChatMessage message(std::string role, std::vector<TessalImageAttachment> images) {
    ChatMessage result(Uuid::random(), std::move(role), "text");
    result.images = std::move(images);
    return result;
}

// Returns nullopt when validation passes. Other exception types are not caught and fail the test.
std::optional<ErrorKind> failure(const std::vector<ChatMessage>& messages) {
    try {
        TessalImageAttachment::validate(messages);
        return std::nullopt;
    } catch (const TessalImageAttachmentError& error) {
        return error.kind();
    }
}

// The lambdas capture nothing, which is what lets them convert to the plain function pointer held
// here.
struct ValidationCase {
    const char* name;
    // Built when the test runs: the large cases hold megabytes of image bytes.
    std::vector<ChatMessage> (*messages)();
    std::optional<ErrorKind> expected;
};

class ImageValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ImageValidation, FindsTheFirstFailure) { EXPECT_EQ(failure(GetParam().messages()), GetParam().expected); }

// The length 8 is explicit because the text would otherwise end at its first zero byte. The form
// follows at offset 8, so riff("WEBP") is 16 bytes long. The size field stays zero, and the "webp"
// case shows that this is accepted.
std::string riff(std::string_view form) { return std::string("RIFF\0\0\0\0", 8) + std::string(form) + "VP8 "; }

// The assistant's image is also empty and of an unknown type, yet the role error is the one
// expected, so the role is checked first. An assistant message with an empty list passes, as there
// is nothing to reject. Types are compared exactly: "image/jpg" and "IMAGE/PNG" fail even with
// fitting bytes, and so does a PNG labelled as JPEG.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageValidation,
    ::testing::Values(
        ValidationCase{"noMessages", [] { return std::vector<ChatMessage>{}; }, std::nullopt},
        ValidationCase{"assistantEmptyList", [] { return std::vector<ChatMessage>{message("assistant", {})}; },
                       std::nullopt},
        ValidationCase{"assistantWithImage",
                       [] { return std::vector<ChatMessage>{message("assistant", {image("bad", "")})}; },
                       ErrorKind::invalidRole},
        ValidationCase{"capitalUser",
                       [] { return std::vector<ChatMessage>{message("User", {image("image/png", kPng)})}; },
                       ErrorKind::invalidRole},
        ValidationCase{"fourInTotal",
                       [] {
                           // The count runs across messages, and 2 + 2 = 4 is still allowed.
                           return std::vector<ChatMessage>{
                               message("user", {image("image/png", kPng), image("image/jpeg", kJpeg)}),
                               message("user", {image("image/png", kPng), image("image/png", kPng)})};
                       },
                       std::nullopt},
        ValidationCase{"fiveCountedBeforeInspection",
                       [] {
                           // 3 + 2 = 5 images exceed the limit. The last two are empty and of an
                           // unknown type, so inspecting images before counting them would report
                           // another kind.
                           return std::vector<ChatMessage>{
                               message("user",
                                       {image("image/png", kPng), image("image/png", kPng), image("image/png", kPng)}),
                               message("user", {image("broken", ""), image("broken", "")})};
                       },
                       ErrorKind::tooManyImages},
        ValidationCase{"exactlyEightMiB",
                       [] { return std::vector<ChatMessage>{message("user", {pngOfSize(8'388'608)})}; }, std::nullopt},
        ValidationCase{"overEightMiB", [] { return std::vector<ChatMessage>{message("user", {pngOfSize(8'388'609)})}; },
                       ErrorKind::invalidSize},
        ValidationCase{"emptyData", [] { return std::vector<ChatMessage>{message("user", {image("image/png", "")})}; },
                       ErrorKind::invalidSize},
        ValidationCase{
            "sixteenMiB",
            [] {
                // 2 × 8,388,608 = 16,777,216 bytes is exactly the total limit and still passes.
                return std::vector<ChatMessage>{message("user", {pngOfSize(8'388'608), pngOfSize(8'388'608)})};
            },
            std::nullopt},
        ValidationCase{"overSixteenMiBInLaterMessage",
                       [] {
                           // The first message already fills the total, so the single byte in the
                           // second one exceeds it. That image also has an unknown type, which
                           // shows that the total is checked before the format.
                           return std::vector<ChatMessage>{
                               message("user", {pngOfSize(8'388'608), pngOfSize(8'388'608)}),
                               message("user", {image("broken", "x")})};
                       },
                       ErrorKind::requestTooLarge},
        ValidationCase{"pngLabelledJpeg",
                       [] { return std::vector<ChatMessage>{message("user", {image("image/jpeg", kPng)})}; },
                       ErrorKind::unsupportedFormat},
        ValidationCase{"jpegLabelledJpg",
                       [] { return std::vector<ChatMessage>{message("user", {image("image/jpg", kJpeg)})}; },
                       ErrorKind::unsupportedFormat},
        ValidationCase{"upperCaseType",
                       [] { return std::vector<ChatMessage>{message("user", {image("IMAGE/PNG", kPng)})}; },
                       ErrorKind::unsupportedFormat},
        ValidationCase{"shortJpeg",
                       [] { return std::vector<ChatMessage>{message("user", {image("image/jpeg", "\xFF\xD8")})}; },
                       ErrorKind::unsupportedFormat},
        ValidationCase{"wave",
                       [] { return std::vector<ChatMessage>{message("user", {image("image/webp", riff("WAVE"))})}; },
                       ErrorKind::unsupportedFormat},
        ValidationCase{"webp",
                       [] { return std::vector<ChatMessage>{message("user", {image("image/webp", riff("WEBP"))})}; },
                       std::nullopt},
        ValidationCase{
            "shortWebp",
            [] { return std::vector<ChatMessage>{message("user", {image("image/webp", "RIFF\0\0\0\0WEB")})}; },
            ErrorKind::unsupportedFormat},
        ValidationCase{"jpeg",
                       [] { return std::vector<ChatMessage>{message("user", {image("image/jpeg", kJpeg + "rest")})}; },
                       std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An assistant message may hold captured images, even one that would fail for its role, size and
// type in the ordinary list.
TEST(ImageValidation, CapturedImagesAreNotChecked) {
    ChatMessage reply(Uuid::random(), TessalChatMessageRole::assistant, "done");
    reply.capturedImages = std::vector<TessalImageAttachment>{image("bad", "")};
    EXPECT_EQ(failure({reply}), std::nullopt);
}

TEST(TessalImageAttachmentCoding, RoundTripsAndRequiresEveryKey) {
    // The bytes start with a zero, hence the explicit length. In base64 00 FF 2F gives "AP8v" and
    // the remaining 2B gives "Kw==".
    TessalImageAttachment original = image("image/webp", std::string("\0\xff/+", 4));
    Json encoded = Json(original);
    EXPECT_EQ(encoded["data"], "AP8vKw==");
    EXPECT_EQ(encoded.begin().key(), "id");
    EXPECT_EQ(json::decode<TessalImageAttachment>(encoded), original);

    // Every round starts from a fresh copy, so just one key is missing at a time.
    for (const char* key : {"id", "name", "mimeType", "data"}) {
        Json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(json::decode<TessalImageAttachment>(missing), DecodingError) << key;
    }
    // Decoding does not judge the type and ignores unknown keys. Rejecting "text/plain" is left to
    // validate, so stored messages can still be read.
    Json unvalidated = encoded;
    unvalidated["mimeType"] = "text/plain";
    unvalidated["extra"] = 1;
    EXPECT_EQ(json::decode<TessalImageAttachment>(unvalidated).mimeType, "text/plain");
}

// A chat's messages are copied for every request and save: their pictures are not. The
// copies read the same bytes from one place; replacing one copy's bytes leaves the others.
TEST(TessalImageAttachment, CopiesShareTheBytesAndReplacingOneKeepsTheOthers) {
    const ChatMessage sent = ChatMessage::make(TessalChatMessageRole::user, "look", {pngOfSize(4096)});
    const std::vector<ChatMessage> history{sent, sent};
    // A reference into the sent message, so the later size check looks at the original bytes and
    // not at a copy of them.
    const auto& original = sent.images->front().data;
    for (const auto& copy : history) {
        // Comparing addresses is the point here: equal contents would also hold if each copy had
        // its own bytes.
        EXPECT_EQ(copy.images->front().data.data(), original.data()) << "no copy of the bytes";
        EXPECT_EQ(copy, sent);
    }
    ChatMessage changed = sent;
    // Assigning and then clearing must both affect this copy alone. The original and the history
    // entries keep their 4096 bytes, so a change may not write through to the shared storage.
    changed.images->front().data = kPng + "other";
    EXPECT_EQ(changed.images->front().data, kPng + "other");
    EXPECT_EQ(original.size(), 4096u);
    EXPECT_NE(changed, sent);
    changed.images->front().data.clear();
    EXPECT_TRUE(changed.images->front().data.empty());
    EXPECT_EQ(history.front().images->front().data.size(), 4096u);
}

// The sentences name the limits in MB, while validation counts 8 MB as 8,388,608 bytes. If a limit
// changes, the wording and the boundary cases above have to change with it.
TEST(TessalImageAttachmentError, EnglishDescriptionsCarryTheLimits) {
    EXPECT_EQ(TessalImageAttachmentError(ErrorKind::invalidSize).errorDescription(TessalResourceLanguage::english),
              "Each image must contain data and be no larger than 8 MB.");
    EXPECT_EQ(TessalImageAttachmentError(ErrorKind::requestTooLarge).errorDescription(TessalResourceLanguage::english),
              "The attached images exceed 16 MB. Use smaller images or start a new chat.");
    EXPECT_EQ(TessalImageAttachmentError(ErrorKind::invalidRole).errorDescription(TessalResourceLanguage::english),
              "Images can only be attached to user messages.");
    // Requires some text for this kind without fixing its wording.
    EXPECT_FALSE(TessalImageAttachmentError(ErrorKind::visionUnsupported).message().empty());
}

}  // namespace
}  // namespace tessal
