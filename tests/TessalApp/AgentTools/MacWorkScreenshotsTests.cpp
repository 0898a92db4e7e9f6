/*
 * Exercises the two screenshot tools as a model calls them: one lists an application's windows,
 * the other captures a window by the ID that the list gave. The captures come from a fake service,
 * and the tools' callbacks write into the fixture, where the tests read how often and in what
 * order they ran. A capture needs a preceding list, and its ID is good for one use. The tools
 * object carries the listing and a refused consent from call to call, so it is kept for the whole
 * test unless a test resets it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/ImageCodec.h"
#include "Platform/Json.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalMacWorkScreenshots.h"

namespace tessal::test {
namespace {

// Gives the encoder a real image: 2 by 2 pixels with three bytes each make the 12 bytes filled
// below.
std::string smallPng() {
    DecodedImage image;
    image.width = 2;
    image.height = 2;
    image.rgb.assign(12, 0xFF);
    return ImageCodec::encodePng(image);
}

// Windows of a few applications and the displays; a capture may be held by a test.
class FakeCapture : public TessalScreenshotCapturing {
public:
    std::vector<TessalScreenshotSource> sources(std::stop_token) override {
        // Counted so that a test can prove a refusal came before the windows were read.
        ++listings;
        return listed;
    }
    // The source is recorded first and the hook runs next, while the tool call that wanted the
    // image is still in progress. A test uses that moment to make a second call or to end the run.
    std::string capture(const TessalScreenshotSource& source, std::stop_token) override {
        captured.push_back(source.id);
        if (during) during();
        return smallPng();
    }
    // The agent's capture raises a covered window first, as its actions do.
    std::string captureRaised(const TessalScreenshotSource& source, std::stop_token stop) override {
        // Passes on to capture(), so a raised capture appears in both records.
        ++raised;
        return capture(source, stop);
    }
    int raised = 0;
    bool requestPermission() override { return true; }
    bool openPermissionSettings() override { return false; }

    std::vector<TessalScreenshotSource> listed;
    std::vector<std::string> captured;
    std::function<void()> during;
    int listings = 0;
};

// Builds the ID from process and window number, so window 2 of process 77 becomes "window-77-2";
// the target takes the same two in the other order.
TessalScreenshotSource window(std::string application, std::uint32_t id, std::int32_t process = 4242) {
    return {"window-" + std::to_string(process) + "-" + std::to_string(id), application + " window",
            TessalScreenshotWindowTarget{id, process, application}};
}

class MacWorkScreenshots : public ::testing::Test {
protected:
    // Two applications with one window each and a display, with the capture consent already given.
    void SetUp() override {
        consent->setCaptureAllowed(true);
        capture->listed = {window("org.example.Target", 1),
                           window("firefox-esr", 2, 77),
                           {"display-1", "Display 1", TessalScreenshotDisplayTarget{1}}};
    }
    // Made at the first use, so a test can still change the consent beforehand. The callbacks read
    // the fixture's flags at call time, so changing live or allow also affects tools already made.
    TessalMacWorkScreenshots& tools() {
        if (!made) {
            TessalMacWorkScreenshots::Dependencies dependencies;
            dependencies.captureService = capture;
            dependencies.validateCurrent = [this] { return live; };
            dependencies.onCaptured = [this](const TessalImageAttachment& image) { stored.push_back(image); };
            dependencies.review = [this](const MCPActionReview& review) {
                reviews.push_back(review);
                return allow;
            };
            dependencies.consent = consent;
            // Records the call and tells the tools whether marks were on the screen.
            dependencies.clearActionOverlay = [this] {
                events.push_back("overlay cleared");
                return overlayShowing;
            };
            made = std::make_unique<TessalMacWorkScreenshots>(dependencies);
        }
        return *made;
    }
    DevelopmentExternalResult list(const std::string& id) {
        return tools().execute(DevelopmentToolCall("tessal_mac_windows", {{"application_id", id}}));
    }
    DevelopmentExternalResult shoot(const std::string& source) {
        return tools().execute(DevelopmentToolCall("tessal_mac_screenshot", {{"source_id", source}}));
    }

    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<TessalDesktopControlConsent> consent =
        std::make_shared<TessalDesktopControlConsent>(UserDefaults::inMemory());
    std::unique_ptr<TessalMacWorkScreenshots> made;
    std::vector<TessalImageAttachment> stored;
    std::vector<MCPActionReview> reviews;
    bool live = true;
    bool allow = true;
    bool overlayShowing = false;
    std::vector<std::string> events;
};

TEST_F(MacWorkScreenshots, ListsAtMostSixtyFourWindowsAndCapturesOneOnce) {
    capture->listed.clear();
    // Six more than the limit, so a list without the cut would have 70 rows.
    for (std::uint32_t id = 1; id <= 70; ++id) capture->listed.push_back(window("org.example.Target", id));
    const auto listed = list("org.example.Target");
    ASSERT_FALSE(listed.isError) << listed.text;
    const auto rows = json::parse(listed.text);
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows[0].at("source_id"), "window-4242-1");
    EXPECT_EQ(rows[0].at("process_id"), 4242);
    const auto shot = shoot("window-4242-1");
    ASSERT_FALSE(shot.isError) << shot.text;
    EXPECT_EQ(shot.images.size(), 1u);
    EXPECT_EQ(stored.size(), 1u);
    // The first capture used the ID up, so it is refused like one that was never listed, and the
    // service is not asked again.
    const auto again = shoot("window-4242-1");
    EXPECT_EQ(again.text, "List this application's windows first, then use an exact current source_id.");
    EXPECT_EQ(capture->captured.size(), 1u);
    EXPECT_EQ(capture->raised, 1) << "a covered window is raised for the capture";
}

TEST_F(MacWorkScreenshots, TheActionMarksLeaveTheScreenBeforeTheWindowIsCaptured) {
    capture->during = [this] { events.push_back("captured"); };
    overlayShowing = true;
    ASSERT_FALSE(list("org.example.Target").isError);
    ASSERT_FALSE(shoot("window-4242-1").isError);
    // The overlay is cleared once, for the capture; listing the windows left it alone.
    EXPECT_EQ(events, (std::vector<std::string>{"overlay cleared", "captured"}));
}

TEST_F(MacWorkScreenshots, AcceptsTheControllersApplicationIDs) {
    struct Row {
        std::string id;
        bool accepted;
    };
    for (const auto& row :
         {Row{"firefox-esr", true}, Row{"xterm", true}, Row{"pid:4242", true}, Row{"org.example.Target", true},
          Row{"-x", false}, Row{".x", false}, Row{"pid:", false}, Row{"pid:12345678901", false}, Row{"a b", false},
          Row{std::string(200, 'a'), true}, Row{std::string(201, 'a'), false}}) {
        SCOPED_TRACE(row.id);
        // An accepted ID need not have windows: xterm has none in the listing and still gives no
        // error. The rows pair each limit with its neighbour, such as 200 characters with 201, and
        // a process number of eleven digits is too long.
        const auto result = list(row.id);
        EXPECT_EQ(!result.isError, row.accepted) << result.text;
        if (!row.accepted) EXPECT_EQ(result.text, "Use an application_id returned by the native app list.");
    }
    // A program without a desktop entry is found by its process.
    EXPECT_EQ(json::parse(list("pid:77").text).size(), 1u);

    // Tessal itself, by its process or its desktop entry, is refused in words the model
    // can act on, before the capture consent is asked.
    consent->setCaptureAllowed(false);
    // Leading zeros must not hide the own process: for 4242 the forms tried are 4242, 04242 and
    // 0000004242.
    const std::string own = std::to_string(::getpid());
    for (const std::string& id :
         {"pid:" + own, std::string("ai.tessal"), "pid:0" + own, "pid:" + std::string(10 - own.size(), '0') + own}) {
        // With the consent withdrawn above, the expected sentence can only come from a check made
        // before the consent question.
        EXPECT_EQ(list(id), DevelopmentExternalResult(TessalMacWorkError::ownWindowsSentence(), true)) << id;
    }
    // A number beyond a process number's range names no process, not the one it wraps to.
    for (const std::string& id :
         {"pid:" + std::to_string(static_cast<std::int64_t>(::getpid()) + (std::int64_t{1} << 32)),
          std::string("pid:0"), std::string("pid:2147483648"), std::string("pid:4294967373")}) {
        // 2147483648 is one more than a signed 32-bit number holds. 4294967373 is 2^32 + 77 and
        // would become the listed process 77 if cut to 32 bits; the first value would become the
        // test's own process in the same way.
        EXPECT_EQ(list(id), DevelopmentExternalResult("Use an application_id returned by the native app list.", true))
            << id;
    }
    EXPECT_TRUE(reviews.empty());
}

TEST_F(MacWorkScreenshots, RefusesDisplaysOtherListingsBusyCallsAndProtectedApplications) {
    list("org.example.Target");
    EXPECT_EQ(shoot("display-1").text, "List this application's windows first, then use an exact current source_id.");
    // A new list replaces the former one, so the window listed just before no longer counts.
    list("firefox-esr");
    EXPECT_TRUE(shoot("window-4242-1").isError) << "listed for another application";

    // A second call while a capture runs is turned away, and the first completes.
    list("org.example.Target");
    DevelopmentExternalResult second;
    // Called from inside the capture on the same thread, so the second call must be turned away at
    // once; waiting for the first would never end.
    capture->during = [&] { second = list("org.example.Target"); };
    EXPECT_FALSE(shoot("window-4242-1").isError);
    EXPECT_EQ(second, DevelopmentExternalResult("Another app screenshot operation is still running.", true));
    // The hook is removed so that later captures do not make the nested call again.
    capture->during = nullptr;

    capture->listed.push_back(window("org.keepassxc.KeePassXC", 9, 88));
    list("org.keepassxc.KeePassXC");
    EXPECT_EQ(shoot("window-88-9").text, "This application's windows are not captured.");
    // An argument beyond the required one is refused, even though application_id is present.
    EXPECT_EQ(tools().execute(DevelopmentToolCall("tessal_mac_windows", {{"application_id", "a"}, {"x", "y"}})).text,
              "Provide only the required application_id string.");
}

TEST_F(MacWorkScreenshots, AsksForCaptureConsentOnceAndStopsWhenTheRunEnds) {
    consent->setCaptureAllowed(false);
    allow = false;
    // The first refusal comes from the question, the second from the memory of it: the sentence
    // changes and the count of reviews stays at one.
    EXPECT_EQ(list("org.example.Target").text, TessalMacWorkError::declinedSentence());
    EXPECT_EQ(list("org.example.Target").text, TessalMacWorkError::alreadyDeclinedSentence());
    EXPECT_EQ(reviews.size(), 1u);
    // The consent is settled before the service is asked for windows.
    EXPECT_EQ(capture->listings, 0);

    // The refusal is remembered by the tools object, not by the consent, so a new object may ask
    // again; the yes is then stored in the consent.
    made.reset();
    allow = true;
    EXPECT_FALSE(list("org.example.Target").isError);
    EXPECT_TRUE(consent->captureAllowed());

    // The run ends while the image is being taken, so being current has to be checked again after
    // the capture. The finished image is dropped and never reaches the store.
    capture->during = [this] { live = false; };
    EXPECT_THROW(shoot("window-4242-1"), CancellationError);
    EXPECT_TRUE(stored.empty());
}

}  // namespace
}  // namespace tessal::test
