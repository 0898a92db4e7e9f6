/*
 * Checks how tool screenshots reach a model, in two stages. The preparation tests turn images into
 * an observation message carrying either pixels or locally recognised text, depending on the
 * model's capabilities, with a scripted recogniser standing in for OCR where a given outcome is
 * needed. The context tests feed such observations into a transcript and check which images remain
 * within the limits on count and bytes, and that dropped ones are still named. Their helpers
 * flatten the returned exchanges in transcript order, so the first observation found is the oldest
 * and the last is the newest.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Images/TessalImageTextError.h"
#include "ModelDomain/Images/TessalImageTextRecognitionFailure.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/TaskState/TessalDevelopmentToolImageContext.h"
#include "TessalCore/TaskState/TessalDevelopmentToolImagePreparation.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// Opens the text evidence whether recognition succeeded or failed. The closing newline puts the
// result on its own line, and the tests compare the wording exactly.
const std::string kNoVision =
    "The selected model does not advertise vision. Screenshot pixels are not supplied to it. Only locally recognized "
    "text is available; layout, colors, objects, and other visual details were not analyzed. Do not claim visual "
    "inspection from this text. The captured screenshot remains available as an artifact.\n";

// A PNG by signature, of the given size.
TessalImageAttachment pngImage(const std::string& name, std::size_t bytes = 64) {
    std::string data("\x89PNG\r\n\x1a\n", 8);
    // Sizes below 8 are raised to 8 so that the signature is never cut. What follows is filler and
    // no decodable image, so real OCR needs helloImage instead.
    data.resize(std::max<std::size_t>(bytes, data.size()), 'p');
    return TessalImageAttachment(Uuid::random(), name, "image/png", data);
}

TessalImageAttachment helloImage() {
    return TessalImageAttachment(Uuid::random(), "hello.png", "image/png",
                                 test::readFile(test::fixturesDirectory() / "ocr" / "hello.png"));
}

// A recogniser that runs `body` in place of reading.
class ScriptedRecognizer : public TessalImageTextRecognizing {
public:
    explicit ScriptedRecognizer(std::function<std::string()> body) : body_(std::move(body)) {}
    // The image is ignored; the script alone decides whether text is returned or an exception is
    // thrown.
    std::string recognizeText(const TessalImageAttachment&) override { return body_(); }

private:
    std::function<std::string()> body_;
};

std::optional<std::string> textEvidenceFrom(std::function<std::string()> body) {
    TessalDevelopmentToolImagePreparation preparation(std::make_shared<ScriptedRecognizer>(std::move(body)));
    // A capability list that is not empty and lacks "vision" is what selects recognition instead
    // of pixels.
    auto message = preparation.observation("tessal_mac", {pngImage("shot.png")}, std::vector<std::string>{"tools"});
    if (!message || !message->imageObservation) return std::nullopt;
    // Text evidence replaces the pixels, so the message must carry no images as well.
    EXPECT_FALSE(message->images);
    return message->imageObservation->textEvidence;
}

TEST(ToolImagePreparation, PixelsForModelsThatSee) {
    TessalDevelopmentToolImagePreparation preparation(
        std::make_shared<ScriptedRecognizer>([]() -> std::string { throw std::logic_error("never read"); }));
    // Without images there is no message at all, not an empty observation.
    EXPECT_FALSE(preparation.observation("tessal_mac", {}, std::nullopt));
    // Unknown capabilities, an empty list and a list naming "vision" are all treated as able to
    // see. Text is the fallback for a list that says something but does not mention vision.
    for (const auto& capabilities :
         {std::optional<std::vector<std::string>>(),
          std::optional<std::vector<std::string>>(std::vector<std::string>{}),
          std::optional<std::vector<std::string>>(std::vector<std::string>{"tools", "vision"})}) {
        auto message = preparation.observation("tessal_mac", {pngImage("a.png")}, capabilities);
        ASSERT_TRUE(message);
        EXPECT_TRUE(TessalDevelopmentToolImageContext::isObservation(*message));
        ASSERT_TRUE(message->images);
        EXPECT_EQ(message->images->front().name, "a.png");
        EXPECT_FALSE(message->imageObservation->textEvidence);
    }
}

TEST(ToolImagePreparation, RecognisedTextWithTesseract) {
    // The default constructor brings the real recogniser, so this test depends on a working
    // Tesseract and its language data.
    TessalDevelopmentToolImagePreparation preparation;
    auto message = preparation.observation("tessal_mac", {helloImage()}, std::vector<std::string>{"completion"});
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->images);
    ASSERT_TRUE(message->imageObservation->textEvidence);
    const std::string& evidence = *message->imageObservation->textEvidence;
    EXPECT_TRUE(text::startsWith(evidence, kNoVision));
    // Searches for the phrase instead of comparing everything, since OCR may add white space
    // around it.
    EXPECT_NE(evidence.find("Hello from Tessal"), std::string::npos) << evidence;
}

// Each outcome of recognition, exceptions included, must become a sentence for the model instead
// of an error that ends the run. Cancellation, tested separately, is the exception.
TEST(ToolImagePreparation, EvidenceForEachFailure) {
    struct Case {
        const char* name;
        std::function<std::string()> body;
        std::string evidence;
    };
    const Case cases[] = {
        {"no text", [] { return std::string(); },
         "Local OCR found no readable text. No image evidence is available to this model."},
        {"recognition failed",
         []() -> std::string { throw TessalImageTextError(TessalImageTextError::Kind::recognitionFailed); },
         "Local OCR failed. No image evidence is available to this model."},
        {"too long", [] { return std::string(70000, 'x'); },
         "Local OCR exceeded the bounded text limit. No image evidence is available to this model."},
        {"engine failure", []() -> std::string { throw TessalImageTextRecognitionFailure(std::string(200, 'd'), -7); },
         "Local OCR failed (domain: " + std::string(160, 'd') +
             ", code: -7). No image evidence is available to this model."},
        {"anything else", []() -> std::string { throw std::runtime_error("broken"); },
         "Local OCR could not provide usable text. No image evidence is available to this model."},
    };
    for (const auto& c : cases) EXPECT_EQ(textEvidenceFrom(c.body), kNoVision + c.evidence) << c.name;
}

TEST(ToolImagePreparation, CancellationDuringRecognitionIsAPlainCancellation) {
    std::stop_source run;
    TessalDevelopmentToolImagePreparation preparation(std::make_shared<ScriptedRecognizer>([&]() -> std::string {
        // The stop comes before the engine failure, which alone would have become "Local OCR
        // failed" evidence. Once a stop is requested, cancellation must win, so that a stopped run
        // does not go on with a misleading observation.
        run.request_stop();  // the user stops the run while the image is read
        throw TessalImageTextRecognitionFailure("tesseract", 3);
    }));
    bool cancelled = false;
    // Makes the token current for the duration of the callable, which is how the preparation
    // learns of the stop without receiving it as an argument.
    task::withStopToken(run.get_token(), [&] {
        try {
            preparation.observation("tessal_mac", {pngImage("a.png")}, std::vector<std::string>{"tools"});
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    EXPECT_TRUE(cancelled);
}

DevelopmentMessage observationWith(const std::string& tool, std::vector<TessalImageAttachment> images) {
    return DevelopmentMessage::observation(TessalDevelopmentImageObservation(tool, {}, std::nullopt, false),
                                           std::move(images));
}

std::vector<DevelopmentMessage> observationsIn(const std::vector<DevelopmentExchange>& exchanges) {
    std::vector<DevelopmentMessage> found;
    for (const auto& exchange : exchanges) {
        for (const auto& message : exchange.messages) {
            if (TessalDevelopmentToolImageContext::isObservation(message)) found.push_back(message);
        }
    }
    return found;
}

std::vector<std::string> imageNames(const DevelopmentMessage& message) {
    std::vector<std::string> names;
    // A message without images gives an empty list, so text observations can be passed in as well.
    for (const auto& image : message.images.value_or(std::vector<TessalImageAttachment>{})) names.push_back(image.name);
    return names;
}

// Holds no images, so all four image slots are left to the observations in the tests that use it.
const std::vector<DevelopmentMessage> kBase = {DevelopmentMessage("system", "Agent"),
                                               DevelopmentMessage("user", "Goal")};

TEST(ToolImageContext, OneObservationPerRoundForSixRounds) {
    std::vector<DevelopmentExchange> exchanges = {DevelopmentExchange({DevelopmentMessage("assistant", "Working")})};
    for (int round = 1; round <= 6; ++round) {
        const std::string name = "shot" + std::to_string(round) + ".png";
        // The result goes back in as the next round's transcript, so losses and omission notes
        // build up as they would over a real run.
        exchanges = TessalDevelopmentToolImageContext::appending(
            {observationWith("tool" + std::to_string(round), {pngImage(name)})}, exchanges, kBase);
        auto observations = observationsIn(exchanges);
        // Grows to four and stays there: round 5 drops tool1 and round 6 drops tool2. The
        // assistant message at the start must survive each time.
        ASSERT_EQ(observations.size(), std::min(round, 4)) << round;
        EXPECT_EQ(exchanges.front().messages.front().content, "Working");
        const auto& newest = observations.back();
        EXPECT_FALSE(newest.imageObservation->isHistorical);
        for (std::size_t index = 0; index + 1 < observations.size(); ++index) {
            EXPECT_EQ(observations[index].imageObservation->isHistorical, std::optional<bool>(true)) << round;
        }
        for (const auto& observation : observations) EXPECT_EQ(imageNames(observation).size(), 1u);
        if (round == 5) {
            EXPECT_EQ(observations.front().imageObservation->tool, "tool2");
            // The newest observation names the image that its arrival pushed out, so the model can
            // still learn that it existed.
            EXPECT_EQ(newest.imageObservation->omittedImageNames, (std::vector<std::string>{"shot1.png"}));
        }
        if (round == 6) {
            EXPECT_EQ(observations.front().imageObservation->tool, "tool3");
            EXPECT_EQ(newest.imageObservation->omittedImageNames, (std::vector<std::string>{"shot2.png"}));
            // After round 6 the list is tool3, tool4, tool5, tool6, so index 2 is tool5. It keeps
            // the note about shot1 from its own round; notes are neither moved forward nor
            // repeated.
            EXPECT_EQ(observations[2].imageObservation->omittedImageNames, (std::vector<std::string>{"shot1.png"}));
        }
    }
}

TEST(ToolImageContext, SixObservationsInOneCall) {
    std::vector<DevelopmentMessage> observations;
    for (int index = 1; index <= 6; ++index) {
        observations.push_back(
            observationWith("t" + std::to_string(index), {pngImage("i" + std::to_string(index) + ".png")}));
    }
    // With six single images for four slots, t1 and t2 are dropped though they are as new as the
    // rest, and the last observation names both, oldest first.
    auto placed = observationsIn(TessalDevelopmentToolImageContext::appending(observations, {}, kBase));
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed.front().imageObservation->tool, "t3");
    EXPECT_EQ(placed.back().imageObservation->omittedImageNames, (std::vector<std::string>{"i1.png", "i2.png"}));
    EXPECT_FALSE(placed.front().imageObservation->isHistorical);  // new this round
}

TEST(ToolImageContext, BaseImagesTakeSlotsAndBytes) {
    std::vector<DevelopmentMessage> base = {
        DevelopmentMessage("system", "Agent"),
        DevelopmentMessage::withImages("user", "Goal", {pngImage("b1.png"), pngImage("b2.png"), pngImage("b3.png")})};
    // Three base images leave one slot. The later image of the observation takes it, and the
    // earlier one is reduced to its name.
    auto placed = observationsIn(TessalDevelopmentToolImageContext::appending(
        {observationWith("t", {pngImage("first.png"), pngImage("second.png")})}, {}, base));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(imageNames(placed[0]), (std::vector<std::string>{"second.png"}));
    EXPECT_EQ(placed[0].imageObservation->omittedImageNames, (std::vector<std::string>{"first.png"}));

    // Two large base images leave under one MiB: the large new image is named, the small one kept.
    const std::size_t large = 7'800'000;
    std::vector<DevelopmentMessage> heavy = {
        DevelopmentMessage::withImages("user", "Goal", {pngImage("big1.png", large), pngImage("big2.png", large)})};
    // Two base images leave two slots, so the count would admit both new images and the bytes
    // decide. The base already uses 15,600,000 bytes; the 2,000,000 of huge.png do not fit, but
    // the 1,000 of small.png do. An image that is too large thus does not shut out a smaller one
    // before it.
    placed = observationsIn(TessalDevelopmentToolImageContext::appending(
        {observationWith("t", {pngImage("small.png", 1000), pngImage("huge.png", 2'000'000)})}, {}, heavy));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(imageNames(placed[0]), (std::vector<std::string>{"small.png"}));
    EXPECT_EQ(placed[0].imageObservation->omittedImageNames, (std::vector<std::string>{"huge.png"}));
}

TEST(ToolImageContext, NothingNewLeavesTheTranscriptAndRefusesOtherMessages) {
    std::vector<DevelopmentExchange> exchanges = {DevelopmentExchange({observationWith("t", {pngImage("a.png")})})};
    // With nothing new to place, existing observations are not marked historical and the messages
    // come back equal.
    auto same = TessalDevelopmentToolImageContext::appending({}, exchanges, kBase);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].messages, exchanges[0].messages);

    // Has the user role and an image but no observation data, so neither of those is enough to be
    // accepted as screenshot evidence.
    auto notObservation = DevelopmentMessage::withImages("user", "look", {pngImage("x.png")});
    try {
        TessalDevelopmentToolImageContext::appending({notObservation}, exchanges, kBase);
        // Reached when no exception is thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "accepted a plain message";
    } catch (const DevelopmentAgentError& error) {
        EXPECT_EQ(error.reason(), "Screenshot evidence must be a native user-role observation.");
    }
}

}  // namespace
}  // namespace tessal
