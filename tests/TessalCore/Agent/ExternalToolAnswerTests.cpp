/*
 * Turns integration results into the reply, event, tool message and optional image observation
 * that the run keeps, and checks these parts against each other. The tests hand `answering` a tool
 * call, a result, an image preparation, the model's capabilities and the reply builder.
 * Capabilities decide whether pictures go on as pixels or as recognised text. Where no text
 * recognition may happen, the preparation is given a recogniser that fails the test when asked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "Platform/Json.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Agent/TessalExternalToolAnswer.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// A recogniser that must not be reached.
class UnreachedRecognizer : public TessalImageTextRecognizing {
public:
    // `ADD_FAILURE` marks the test as failed without leaving it, so the empty text goes back to
    // the caller and the remaining checks still run.
    std::string recognizeText(const TessalImageAttachment&) override {
        ADD_FAILURE() << "the images were read";
        return {};
    }
};

// The picture is real PNG data from the fixtures, because one test has its text read.
// `std::vector(5, screenshot(...))` calls this once and copies the attachment, so those five share
// one id.
TessalImageAttachment screenshot(const std::string& name) {
    return TessalImageAttachment(Uuid::random(), name, "image/png",
                                 test::readFile(test::fixturesDirectory() / "ocr" / "hello.png"));
}

// The call id is set so that a test can find it again in the tool message. The `web_search` calls
// below have none.
const DevelopmentToolCall screenshotCall("tessal_mac_screenshot", {{"window", "Editor"}}, "call-7");

using Capabilities = std::optional<std::vector<std::string>>;

TEST(ExternalToolAnswer, AFailedResultIsAnsweredWithoutItsImages) {
    TessalDevelopmentToolImagePreparation preparation(std::make_shared<UnreachedRecognizer>());
    // Five images would break the image rules; a failed result never gets that far.
    const DevelopmentExternalResult result("Window not found: a/b", true,
                                           std::vector<TessalImageAttachment>(5, screenshot("shot.png")));
    // The list names `tools` but no vision, so pictures that were looked at would need the
    // recogniser.
    const auto answer = TessalExternalToolAnswer::answering(
        screenshotCall, result, preparation, std::vector<std::string>{"tools"}, DevelopmentToolReply::toolResponse);
    // The text is compared byte for byte because parsing it would hide that `/` is written as
    // `\/`.
    EXPECT_EQ(answer.reply, R"({"ok":false,"output":"Window not found: a\/b","truncated":false})");
    EXPECT_EQ(answer.event.kind, DevelopmentEvent::Kind::toolFinished);
    EXPECT_EQ(answer.event.message, "Integration reported an error");
    EXPECT_EQ(answer.event.tool, "tessal_mac_screenshot");
    EXPECT_EQ(answer.event.content, answer.reply);
    // The event's message and failure are fixed sentences. The integration's own words travel in
    // `content`, inside the reply.
    EXPECT_EQ(answer.event.failure, "The integration reported an error.");
    EXPECT_FALSE(answer.event.path);
    EXPECT_FALSE(answer.event.command);
    EXPECT_EQ(answer.toolMessage,
              DevelopmentMessage("tool", answer.reply, std::nullopt, "tessal_mac_screenshot", "call-7"));
    EXPECT_FALSE(answer.observation);
}

TEST(ExternalToolAnswer, AGoodResultWithoutImagesHasNoObservation) {
    TessalDevelopmentToolImagePreparation preparation(std::make_shared<UnreachedRecognizer>());
    const DevelopmentToolCall search("web_search", {{"query", "tessal"}});
    // 9000 bytes are more than a reply may hold, so the builder has to shorten the output.
    const std::string longText(9000, 'r');
    const auto answer =
        TessalExternalToolAnswer::answering(search, DevelopmentExternalResult(longText, false), preparation,
                                            std::vector<std::string>{"tools"}, DevelopmentToolReply::toolResponse);
    // Equality with a builder call given 4000 shows which limit `answering` passes on. The limit
    // covers the whole JSON text, so the output itself gets less than 4000 bytes.
    EXPECT_EQ(answer.reply, DevelopmentToolReply::toolResponse(true, longText, 4000));
    EXPECT_LE(answer.reply.size(), 4000u);
    EXPECT_EQ(json::parse(answer.reply)["truncated"], true);
    EXPECT_EQ(answer.event.message, "Integration finished");
    EXPECT_EQ(answer.event.content, answer.reply);
    EXPECT_FALSE(answer.event.failure);
    // The call was made without an id, and the message must not invent one.
    EXPECT_FALSE(answer.toolMessage.toolCallID);
    EXPECT_FALSE(answer.observation);
}

TEST(ExternalToolAnswer, ImagesReachAModelThatSeesAsPixels) {
    TessalDevelopmentToolImagePreparation preparation(std::make_shared<UnreachedRecognizer>());
    // Capabilities that are absent and a list that is empty both count as able to see. A list with
    // entries but no vision, such as `tools`, leads to text recognition instead.
    for (const Capabilities& capabilities : {Capabilities(), Capabilities(std::vector<std::string>{})}) {
        const auto answer = TessalExternalToolAnswer::answering(
            screenshotCall, DevelopmentExternalResult("Captured.", false, {screenshot("editor.png")}), preparation,
            capabilities, DevelopmentToolReply::toolResponse);
        EXPECT_EQ(answer.reply, R"({"ok":true,"output":"Captured.","truncated":false})");
        // The fatal checks come first because the lines after them dereference the optionals.
        ASSERT_TRUE(answer.observation);
        ASSERT_TRUE(answer.observation->images);
        EXPECT_EQ(answer.observation->images->front().name, "editor.png");
        EXPECT_NE(answer.observation->content.find("Supplied screenshot pixels: editor.png"), std::string::npos);
        // The pictures go into the separate observation, while the tool message stays plain text.
        EXPECT_FALSE(answer.toolMessage.images);
        EXPECT_FALSE(answer.toolMessage.imageObservation);
    }
}

TEST(ExternalToolAnswer, AModelWithoutVisionGetsTheRecognisedText) {
    // No recogniser is passed in here, so the words expected below have to be read from the
    // fixture picture itself.
    TessalDevelopmentToolImagePreparation preparation;
    const auto answer = TessalExternalToolAnswer::answering(
        screenshotCall, DevelopmentExternalResult("Captured.", false, {screenshot("editor.png")}), preparation,
        std::vector<std::string>{"tools"}, DevelopmentToolReply::toolResponse);
    ASSERT_TRUE(answer.observation);
    EXPECT_FALSE(answer.observation->images);
    ASSERT_TRUE(answer.observation->imageObservation);
    EXPECT_EQ(answer.observation->imageObservation->tool, "tessal_mac_screenshot");
    // With missing evidence the empty string makes the next two checks fail with a message, where
    // dereferencing an empty optional would be undefined.
    const std::string evidence = answer.observation->imageObservation->textEvidence.value_or("");
    // `rfind` with position 0 matches at the very start, so the notice about vision has to come
    // before the recognised text.
    EXPECT_EQ(evidence.rfind("The selected model does not advertise vision.", 0), 0u) << evidence;
    EXPECT_NE(evidence.find("Hello from Tessal"), std::string::npos) << evidence;
}

TEST(ExternalToolAnswer, ImagesOutsideTheRulesFailTheAnswer) {
    TessalDevelopmentToolImagePreparation preparation(std::make_shared<UnreachedRecognizer>());
    TessalImageAttachment gif(Uuid::random(), "anim.gif", "image/gif", "GIF89a....");
    // The first case has too many pictures of an accepted kind; the second has a single attachment
    // declared as `image/gif`. Either is enough to refuse the result.
    const std::vector<std::vector<TessalImageAttachment>> cases = {
        std::vector<TessalImageAttachment>(5, screenshot("shot.png")), {gif}};
    for (const auto& images : cases) {
        // The error leaves `answering` as an exception; it is not turned into a reply with `ok`
        // false.
        EXPECT_THROW(
            TessalExternalToolAnswer::answering(screenshotCall, DevelopmentExternalResult("Captured.", false, images),
                                                preparation, Capabilities(), DevelopmentToolReply::toolResponse),
            TessalImageAttachmentError);
    }
}

TEST(ExternalToolAnswer, DecisionNoteKeepsTheFirst800BytesOnACharacterBoundary) {
    const DevelopmentToolCall search("web_search", {});
    EXPECT_EQ(TessalExternalToolAnswer::decisionNote(search, ""), "web_search result: ");
    // The letter takes two bytes in UTF-8, so 401 of them make 802. The `x` in front shifts them
    // to odd offsets: byte 800 is the first half of a letter, which is dropped, leaving `x` and
    // 399 letters, or 799 bytes. The `web_search result: ` prefix is not counted.
    std::string cyrillic;
    for (int index = 0; index < 401; ++index) cyrillic += "\u0436";
    EXPECT_EQ(TessalExternalToolAnswer::decisionNote(search, "x" + cyrillic),
              "web_search result: x" + cyrillic.substr(0, 798));
}

}  // namespace
}  // namespace tessal
