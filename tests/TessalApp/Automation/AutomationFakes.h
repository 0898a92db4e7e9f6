/*
 * Stands in for every port of the automation model that would reach outside the process. Tests set
 * public fields to choose the answers and read public lists and counters to see what was asked.
 * The desktop, which stamps its reads, and the sleeper are meant to share one manual clock: firing
 * a wait moves that clock, and so ages the snapshots the desktop made. Failures are thrown with
 * the error types the model expects, after the call was counted.
 */
#pragma once

// What the automation model's tests drive it with: a desktop of a few applications
// whose snapshots and failures a test sets, a planner answering from a script, a
// sampler, a sleeper whose time moves when the test says, and an overlay that records.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalAutomation/Desktop/MacControlError.h"
#include "TessalAutomation/Desktop/TessalMacPreviewError.h"

namespace tessal::test {

class FakeDesktop : public AutomationControlling {
public:
    explicit FakeDesktop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    MacPermissionState permissions() override { return granted; }
    // Asking grants the permission at once, as if the user had agreed, so a later permissions()
    // call already answers true.
    void requestAccessibility() override {
        actions.push_back("requestAccessibility");
        granted.accessibilityGranted = true;
    }
    bool canActivate() override { return true; }
    bool canOpenPrivacySettings() override { return false; }
    void openPrivacySettings() override { actions.push_back("openPrivacySettings"); }
    // An application counts as running when its process number is above zero;
    // availableApplications() lists the others too.
    std::vector<DesktopApplication> applications() override {
        std::vector<DesktopApplication> running;
        for (const auto& application : installed)
            if (application.processIdentifier > 0) running.push_back(application);
        return running;
    }
    std::vector<DesktopApplication> availableApplications() override { return installed; }
    std::vector<DesktopApplication> browsers() override { return browserList; }
    DesktopApplication launch(const std::string& id) override {
        actions.push_back("launch " + id);
        for (auto& application : installed)
            if (application.id == id) {
                // The stored entry is changed, not a copy, so a launched application also appears
                // in applications() from then on.
                application.processIdentifier = 9000;
                return application;
            }
        throw MacControlError(MacControlError::Kind::applicationUnavailable);
    }
    void activate(const DesktopApplication& application) override { actions.push_back("activate " + application.id); }
    void openBrowser(const std::string& url, const std::optional<DesktopApplication>&) override {
        actions.push_back("open " + url);
    }
    AutomationSnapshot inspect(const DesktopApplication& application) override {
        // The count goes up before the failure check, so failFromInspection names a read by its
        // number, counted from 1. With 3 reads done, a value of 4 fails the next read and each one
        // after it, while 5 lets one more succeed.
        ++inspections;
        if (inspectFailure || (failFromInspection && inspections >= *failFromInspection))
            throw MacControlError(MacControlError::Kind::inspectionFailed);
        AutomationSnapshot snapshot;
        // Each read has a new id even when the text is the same, so two reads can be told apart.
        snapshot.id = Uuid::random();
        snapshot.applicationID = application.id;
        snapshot.applicationName = application.name;
        snapshot.capturedAt = clock_->now();
        // A text stored for this application wins over the shared screenText; the check with
        // contains keeps the lookup from adding an empty entry.
        snapshot.text = screens.contains(application.id) ? screens[application.id] : screenText;
        return snapshot;
    }
    // Any element number gets the same routine-looking description in Target. Whether a click on
    // it is automatic is therefore chosen through elementTitle alone.
    NativeElementInfo elementInfo(std::int64_t elementID, const Uuid&) override {
        NativeElementInfo info;
        info.elementID = elementID;
        info.applicationID = "org.example.Target";
        info.role = "push button";
        info.title = elementTitle;
        info.actions = {"click"};
        return info;
    }
    std::optional<ScreenRect> elementFrame(std::int64_t, const Uuid&) override { return ScreenRect{10, 20, 30, 40}; }
    void click(std::int64_t elementID, const Uuid&) override {
        actions.push_back("click " + std::to_string(elementID));
    }
    void typeText(std::string_view text, std::int64_t elementID, const Uuid&) override {
        actions.push_back("type " + std::to_string(elementID) + " " + std::string(text));
    }
    void pressKey(std::string_view key, const DesktopApplication&) override {
        actions.push_back("key " + std::string(key));
    }
    TessalMacControlPreview capturePreview(const DesktopApplication& application) override {
        // Failed captures are counted as well, so the counter shows how often the preview tried.
        ++captures;
        if (previewFailure) throw TessalMacPreviewError(*previewFailure);
        return {application.id, clock_->now(), ScreenRect{0, 0, 100, 50}, previewImage, previewCovered};
    }

    // Accessibility is granted and screen capture is not: control works by default, and a test
    // that wants the preview has to switch it on.
    MacPermissionState granted{true, false};
    std::vector<DesktopApplication> installed{{"org.example.Target", "Target", "org.example.Target", 4242},
                                              {"org.example.Notes", "Notes", "org.example.Notes", 4343}};
    std::vector<DesktopApplication> browserList;
    std::map<std::string, std::string> screens;
    std::string screenText = "window Target\n  [1] push button Press me\n  [2] entry Name";
    // What the policy reads of every element: a routine title makes a click automatic.
    std::string elementTitle = "Press me";
    bool inspectFailure = false;
    // The number of the first read that fails, as an app that closes after an action.
    std::optional<int> failFromInspection;
    std::optional<TessalMacPreviewError::Kind> previewFailure;
    // What every capture hands over: a PNG signature alone unless a test sets a picture.
    std::string previewImage = std::string("\x89PNG\r\n\x1a\n", 8);
    bool previewCovered = false;
    int inspections = 0;
    int captures = 0;
    std::vector<std::string> actions;

private:
    std::shared_ptr<Clock> clock_;
};

class ScriptedPlanner : public AutomationPlanning {
public:
    ControlProposal proposeControl(const std::string& model, const std::string& instruction, const std::string&,
                                   const std::string&, const std::optional<std::string>& taskHistory) override {
        // The request is recorded before the script is looked at, so a planning that then fails
        // still shows in these lists.
        models.push_back(model);
        instructions.push_back(instruction);
        // A marker stands for a missing history, which keeps it apart from one that is present but
        // empty.
        histories.push_back(taskHistory.value_or("<none>"));
        if (proposals.empty()) throw Error("no scripted proposal");
        auto next = std::move(proposals.front());
        // The entry leaves the queue before it runs, so a script that throws is used up and the
        // next request gets the next entry.
        proposals.pop_front();
        return next();
    }
    AgentDecision planAgent(const std::string& model, const std::string&,
                            const std::vector<AgentApplication>& applications,
                            const std::optional<AgentSnapshot>& snapshot, const std::string& history, AgentEffort,
                            int failureCount) override {
        models.push_back(model);
        offered.push_back(applications);
        shownSnapshots.push_back(snapshot);
        histories.push_back(history);
        failureCounts.push_back(failureCount);
        if (decisions.empty()) throw Error("no scripted decision");
        auto next = std::move(decisions.front());
        decisions.pop_front();
        return next();
    }

    // The scripts are functions, not values, so that an entry can throw as well as answer.
    std::deque<std::function<ControlProposal()>> proposals;
    std::deque<std::function<AgentDecision()>> decisions;
    std::vector<std::string> models;  // the model each planning asked
    std::vector<std::string> instructions;
    std::vector<std::string> histories;
    std::vector<std::vector<AgentApplication>> offered;
    std::vector<std::optional<AgentSnapshot>> shownSnapshots;
    std::vector<int> failureCounts;
};

class ScriptedSampler : public AutomationSampling {
public:
    SystemStatus sample() override {
        // Counted before the failure, so a failed sample is still seen as an attempt.
        ++samples;
        if (failing) throw Error("unavailable");
        return status;
    }
    SystemStatus status;
    bool failing = false;
    int samples = 0;
};

class RecordingOverlay : public TessalComputerActionOverlaying {
public:
    void show(const std::string& title, const std::optional<ScreenRect>& frame, const std::optional<Uuid>&) override {
        shown.push_back(title);
        frames.push_back(frame);
    }
    void clear() override { ++clears; }
    // Clearing by id reports that nothing was cleared and leaves the counter alone; clears holds
    // the unconditional calls.
    bool clear(const Uuid&) override { return false; }
    std::vector<std::string> shown;
    std::vector<std::optional<ScreenRect>> frames;
    int clears = 0;
};

// Continuations wait until the test fires them; firing moves the clock by their delay.
class SteppedSleeper : public TessalAppSleeper {
public:
    explicit SteppedSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    void after(std::chrono::milliseconds delay, std::function<void()> then) override {
        pending.emplace_back(delay, std::move(then));
    }
    // Runs the oldest continuation after moving the clock; false when none waits.
    bool fireNext() {
        if (pending.empty()) return false;
        // The entry is moved out and removed before it runs, because a continuation may queue its
        // next wait in this same deque.
        auto [delay, next] = std::move(pending.front());
        pending.pop_front();
        // The clock moves first, so the continuation sees the time at which its wait ended. Other
        // waits are not shortened: firing 400 ms and then 5000 ms moves the clock by 5400 ms in
        // all, even if both were queued together.
        clock_->advance(delay);
        next();
        return true;
    }
    // Runs the oldest continuation waiting `delay`; false when none does.
    bool fire(std::chrono::milliseconds delay) {
        // The delay has to match exactly, and among equal delays the oldest goes first. Two loops
        // with the same delay cannot be told apart here.
        for (auto entry = pending.begin(); entry != pending.end(); ++entry)
            if (entry->first == delay) {
                auto next = std::move(entry->second);
                // Erasing makes the iterator invalid, and the continuation may add entries, so the
                // function returns without going on with the loop.
                pending.erase(entry);
                clock_->advance(delay);
                next();
                return true;
            }
        return false;
    }
    bool waits(std::chrono::milliseconds delay) const {
        for (const auto& entry : pending)
            if (entry.first == delay) return true;
        return false;
    }
    std::chrono::milliseconds nextDelay() const {
        // Minus one marks an empty queue, since zero could be a real delay.
        return pending.empty() ? std::chrono::milliseconds(-1) : pending.front().first;
    }
    // Open to tests, which count the waits or clear away those of loops they are not interested
    // in.
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace tessal::test
