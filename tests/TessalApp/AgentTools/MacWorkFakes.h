/*
 * Lets a session of desktop work run without a desktop or real waiting. The controller answers
 * from its fields and writes most requests as short strings into one list, so a test can compare
 * their order. The host joins controller, consent, review and feedback into the dependencies of a
 * session, and gives it the controller's own clock, so pauses and snapshot times lie on one
 * timeline. The callbacks hold a pointer to the host, which must therefore outlive the session and
 * stay in place.
 */
#pragma once

// A desktop controller of a few applications whose snapshots and elements a test sets,
// recording every action it is asked for; and the dependencies of a session over it.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"
#include "TessalAutomation/Desktop/MacControlError.h"

namespace tessal::test {

// Time that moves only by the pauses slept on it and what the test adds.
class SteppingClock : public Clock {
public:
    Date now() const override { return current; }
    // Derived from the same value as now(), so both clocks move together: the start at 1000 reads
    // as 1000 seconds after the steady clock's epoch.
    std::chrono::steady_clock::time_point monotonicNow() const override {
        return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(current.referenceSeconds())));
    }
    // Returns at once with the time moved on: a pause of 250 ms turns 1000 into 1000.25. The hook
    // runs after the step and before the token is read, so a stop requested in the hook already
    // makes this pause return false.
    bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override {
        current = current.addingSeconds(std::chrono::duration<double>(duration).count());
        if (onSleep) onSleep();
        return !stop.stop_requested();
    }
    Date current = Date::fromReferenceSeconds(1000);
    std::function<void()> onSleep;
};

// Keeps its applications in one list, where the process number tells a running one from one that
// is merely installed.
class FakeMacController : public TessalMacWorkControlling {
public:
    MacPermissionState permissions() override { return granted; }
    // Grants the access immediately. Both permissions are set from the start, so a test clears the
    // flag first to see this change it.
    void requestAccessibility() override {
        actions.push_back("requestAccessibility");
        granted.accessibilityGranted = true;
    }
    // Only entries with a process number above 0 count as running. Calculator starts with 0, so it
    // is available but not listed here until it is launched.
    std::vector<DesktopApplication> applications() override {
        std::vector<DesktopApplication> running;
        for (const auto& application : installed)
            if (application.processIdentifier > 0) running.push_back(application);
        return running;
    }
    std::vector<DesktopApplication> availableApplications() override { return installed; }
    // Recorded before the search, so a launch of an unknown ID leaves its entry too and then
    // throws. A found application gets process 9000 in the stored list, and applications() shows
    // it from then on.
    DesktopApplication launch(const std::string& id) override {
        actions.push_back("launch " + id);
        for (auto& application : installed)
            if (application.id == id) {
                application.processIdentifier = 9000;
                return application;
            }
        throw MacControlError(MacControlError::Kind::applicationUnavailable);
    }
    // The hook runs after the entry is made, so what it records or changes comes after the
    // activation.
    void activate(const DesktopApplication& application) override {
        actions.push_back("activate " + application.id);
        if (onActivate) onActivate();
    }
    // Each call gives a new snapshot ID and the current time of the stepping clock, while the text
    // is the same for whichever application is asked about.
    AutomationSnapshot inspect(const DesktopApplication& application) override {
        AutomationSnapshot snapshot;
        snapshot.id = Uuid::random();
        snapshot.applicationID = application.id;
        snapshot.applicationName = application.name;
        snapshot.capturedAt = clock->now();
        snapshot.text = screenText;
        lastSnapshot = snapshot.id;
        return snapshot;
    }
    // The snapshot ID is ignored here and in the other element calls, so the list shows what was
    // requested, not whether the snapshot was current.
    void click(std::int64_t elementID, const Uuid&) override {
        actions.push_back("click " + std::to_string(elementID));
    }
    // One prepared element answers for all IDs, with the requested ID written into the copy.
    NativeElementInfo elementInfo(std::int64_t elementID, const Uuid&) override {
        auto info = element;
        info.elementID = elementID;
        return info;
    }
    std::optional<ScreenRect> elementFrame(std::int64_t, const Uuid&) override { return frame; }
    // The entry reads "type 2 hello" for the text hello in element 2.
    void typeText(std::string_view text, std::int64_t elementID, const Uuid&) override {
        actions.push_back("type " + std::to_string(elementID) + " " + std::string(text));
    }
    void pressKey(std::string_view key, const DesktopApplication& application) override {
        actions.push_back("key " + std::string(key) + " " + application.id);
    }
    DesktopApplication openProject(const std::filesystem::path&) override {
        throw MacControlError(MacControlError::Kind::applicationUnavailable);
    }
    bool canActivate() const override { return x11; }

    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    MacPermissionState granted{true, true};
    std::vector<DesktopApplication> installed{{"org.example.Target", "Target", "org.example.Target", 4242},
                                              {"org.gnome.Calculator", "Calculator", "org.gnome.Calculator", 0}};
    NativeElementInfo element{0, "org.example.Target", "button", "", "Press me", "", "", {"click"}, false, {}};
    // Reset by a test that needs an element without a known place on the screen.
    std::optional<ScreenRect> frame = ScreenRect{100, 100, 50, 20};
    std::string screenText = "[1] button \"Press me\"\n[2] text \"Name\"";
    std::function<void()> onActivate;
    std::optional<Uuid> lastSnapshot;
    std::vector<std::string> actions;
    bool x11 = true;
};

// The session's ways back, each answering what the test sets and counting its calls.
struct FakeMacWorkHost {
    std::shared_ptr<FakeMacController> controller = std::make_shared<FakeMacController>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // Built from the defaults above, so the order of these two members matters.
    std::shared_ptr<TessalDesktopControlConsent> consent = std::make_shared<TessalDesktopControlConsent>(defaults);
    std::stop_source stop;
    // While false, the session's check for being current throws a cancellation.
    bool live = true;
    std::vector<MCPActionReview> reviews;
    std::function<bool(const MCPActionReview&)> answer = [](const MCPActionReview&) { return true; };
    std::vector<TessalComputerActionFeedback> feedback;

    // Control is allowed from the start; a test of the consent question has to take it back before
    // the session acts.
    FakeMacWorkHost() { consent->setControlAllowed(true); }

    // Each call makes a new set over the same controller, defaults and stop source, so two
    // sessions of one host share their recorded actions and their consent.
    TessalMacWorkDependencies dependencies() {
        TessalMacWorkDependencies made;
        made.controller = controller;
        made.validateCurrent = [this] {
            if (!live) throw CancellationError();
        };
        // The review is recorded before it is answered, so refused ones are counted as well. The
        // answer is looked up at each call and may be replaced while the session lives.
        made.review = [this](const MCPActionReview& review) {
            reviews.push_back(review);
            return answer(review);
        };
        made.onTargetAction = [this](const TessalComputerActionFeedback& shown) { feedback.push_back(shown); };
        made.consent = consent;
        made.clock = controller->clock;
        made.cancel = stop.get_token();
        return made;
    }
};

}  // namespace tessal::test
