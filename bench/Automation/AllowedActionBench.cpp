// How long an allowed desktop action takes to reach the application: the agent's
// desktop tools (the session and the controller of the application, over the real
// accessibility bus) type into gedit on a private desktop (Xvfb, openbox, a session bus
// of its own), and the user's review answers "Allow" at once. It reports, per round:
//   allowed   from the review's answer to the tool's result, which comes after the
//             application took the text (aim: under 1 s);
//   calls     the controller's calls in that span, each with its time, so that a slow
//             one (a listing, a raise, a re-read of the target) shows by name.
// Run by hand from a Release build: build-release/bench/AllowedActionBench [rounds]
// (10 when not given). Needs gedit (scripts/install-deps).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "Support/PrivateDesktop.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkController.h"
#include "TessalApp/AgentTools/TessalMacWorkSession.h"

using namespace tessal;
using Steady = std::chrono::steady_clock;

namespace {

// Read from the steady clock, so a change of the system time during a round cannot bend a figure.
double millisecondsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The application's controller with every call timed once the review has answered.
class TimedController : public TessalMacWorkControlling {
    // Runs `call` and hands its result on, noting name and duration under the lock. The call
    // itself runs outside the lock, so a slow one does not block others. Whether to record is
    // decided when the call ends: one begun before the review's answer and finished after it is
    // listed with its full time. A call that throws leaves no entry.
    template <typename Call>
    auto timed(const char* name, Call call) {
        const auto start = Steady::now();
        auto result = call();
        std::lock_guard lock(mutex_);
        if (recording_) calls_.emplace_back(name, millisecondsSince(start));
        return result;
    }

public:
    explicit TimedController(std::shared_ptr<TessalMacWorkControlling> inner) : inner_(std::move(inner)) {}

    // The review calls this as it answers. Clearing here drops whatever an earlier round left,
    // including the state of a list that `stopRecording` moved from.
    void startRecording() {
        std::lock_guard lock(mutex_);
        recording_ = true;
        calls_.clear();
    }
    // Hands the list over by move. What `calls_` holds afterwards is unspecified, which does no
    // harm because `startRecording` clears it before the next use.
    std::vector<std::pair<std::string, double>> stopRecording() {
        std::lock_guard lock(mutex_);
        recording_ = false;
        return std::move(calls_);
    }

    MacPermissionState permissions() override {
        return timed("permissions", [&] { return inner_->permissions(); });
    }
    // Forwarded without timing, as are `launch`, `click`, `pressKey`, `openProject` and
    // `canActivate`: should one run after the answer, its time is part of the round's span but has
    // no entry of its own.
    void requestAccessibility() override { inner_->requestAccessibility(); }
    std::vector<DesktopApplication> applications() override {
        return timed("applications", [&] { return inner_->applications(); });
    }
    std::vector<DesktopApplication> availableApplications() override {
        return timed("availableApplications", [&] { return inner_->availableApplications(); });
    }
    DesktopApplication launch(const std::string& id) override { return inner_->launch(id); }
    void activate(const DesktopApplication& application) override {
        // `timed` keeps the result in a variable, which cannot be void, so the calls without a
        // result return a dummy 0.
        timed("activate", [&] {
            inner_->activate(application);
            return 0;
        });
    }
    AutomationSnapshot inspect(const DesktopApplication& application) override {
        return timed("inspect", [&] { return inner_->inspect(application); });
    }
    void click(std::int64_t element, const Uuid& snapshot) override { inner_->click(element, snapshot); }
    NativeElementInfo elementInfo(std::int64_t element, const Uuid& snapshot) override {
        return timed("elementInfo", [&] { return inner_->elementInfo(element, snapshot); });
    }
    std::optional<ScreenRect> elementFrame(std::int64_t element, const Uuid& snapshot) override {
        return timed("elementFrame", [&] { return inner_->elementFrame(element, snapshot); });
    }
    void typeText(std::string_view text, std::int64_t element, const Uuid& snapshot) override {
        timed("typeText", [&] {
            inner_->typeText(text, element, snapshot);
            return 0;
        });
    }
    void pressKey(std::string_view key, const DesktopApplication& application) override {
        inner_->pressKey(key, application);
    }
    DesktopApplication openProject(const std::filesystem::path& folder) override { return inner_->openProject(folder); }
    bool canActivate() const override { return inner_->canActivate(); }

private:
    std::shared_ptr<TessalMacWorkControlling> inner_;
    // Guards `recording_` and `calls_`, so that calls ending on different threads do not race with
    // the start or stop of recording. `inner_` is set once in the constructor and read without it.
    std::mutex mutex_;
    bool recording_ = false;
    std::vector<std::pair<std::string, double>> calls_;
};

// Finds the element number of the first text area in the snapshot's text: a line holding "[42]
// TextArea · Text area" gives 42. The match depends on that exact wording, middle dot included;
// without it the result is empty.
std::optional<std::int64_t> textAreaOf(const std::string& snapshot) {
    std::smatch match;
    if (!std::regex_search(snapshot, match, std::regex("\\[(\\d+)\\] TextArea \u00B7 Text area"))) return std::nullopt;
    return std::stoll(match[1]);
}

}  // namespace

int main(int argc, char** argv) {
    // `atoi` gives 0 for text that is no number, which becomes one round. At least one round is
    // what lets the summary index `allowed` without a check.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    auto editor = bench::PrivateDesktopEditor::start();
    if (!editor) return 1;
    auto desktop = editor->controller;
    const std::string applicationID = editor->application.id;

    // One consent object serves both the controller and the session, so the permission set here
    // holds for both.
    auto consent = std::make_shared<TessalDesktopControlConsent>(UserDefaults::inMemory());
    consent->setControlAllowed(true);
    auto controller = std::make_shared<TimedController>(std::make_shared<TessalMacWorkController>(desktop, consent));
    // Written by the review and read after the tool returns. Typing has to pass through the review
    // in each round, or the span would count from an earlier answer.
    Steady::time_point allowedAt;
    TessalMacWorkDependencies dependencies;
    dependencies.controller = controller;
    dependencies.validateCurrent = [] {};
    dependencies.review = [&](const MCPActionReview&) {
        // The time is taken first, so that starting the recording counts in the span too.
        allowedAt = Steady::now();
        controller->startRecording();
        return true;
    };
    dependencies.consent = consent;
    dependencies.clock = Clock::system();
    // One session serves all rounds. Being declared last, it is destroyed before `allowedAt` and
    // `controller`, which its review captured by reference.
    TessalMacWorkSession session({"type into gedit", std::nullopt, true}, dependencies);

    std::vector<double> allowed;
    std::map<std::string, std::vector<double>> calls;
    for (int round = 0; round < rounds; ++round) {
        // Inspected anew in each round, since typing needs a snapshot's id and an element number
        // from that same snapshot. This happens before the review of the typing answers, so its
        // cost stays out of the span.
        const auto inspected =
            session.execute(DevelopmentToolCall("tessal_mac_inspect", {{"application_id", applicationID}}));
        if (inspected.isError) {
            std::fprintf(stderr, "inspect: %s\n", inspected.text.c_str());
            return 1;
        }
        const auto snapshot = nlohmann::json::parse(inspected.text);
        const auto area = textAreaOf(snapshot.at("text").get<std::string>());
        if (!area) {
            std::fprintf(stderr, "gedit's text area is not in its snapshot.\n");
            return 1;
        }
        const auto typed = session.execute(
            DevelopmentToolCall("tessal_mac_type_text", {{"application_id", applicationID},
                                                         {"snapshot_id", snapshot.at("snapshot_id").get<std::string>()},
                                                         {"element_id", *area},
                                                         {"text", "hello " + std::to_string(round)}}));
        // Read before the recording is stopped and before the result is checked, so that neither
        // adds to the figure.
        const double span = millisecondsSince(allowedAt);
        const auto recorded = controller->stopRecording();
        if (typed.isError) {
            std::fprintf(stderr, "type: %s\n", typed.text.c_str());
            return 1;
        }
        allowed.push_back(span);
        std::printf("round %2d  allowed %7.1f ms  |", round + 1, span);
        // Listed in the order in which the calls ended. A name can come up more than once in a
        // round, and each time adds a value of its own to `calls`.
        for (const auto& [name, milliseconds] : recorded) {
            std::printf(" %s %.1f", name.c_str(), milliseconds);
            calls[name].push_back(milliseconds);
        }
        std::printf("\n");
    }
    // The median is the element at half the count: with 10 rounds index 5, the sixth shortest, not
    // a mean of the middle two.
    std::sort(allowed.begin(), allowed.end());
    std::printf("allowed: median %.1f ms, worst %.1f ms over %d rounds (aim: under 1000 ms)\n",
                allowed[allowed.size() / 2], allowed.back(), rounds);
    // These medians are over single calls, not over rounds: two `inspect` calls in each of 10
    // rounds make 20 values. A name enters the map together with its first value, so no list here
    // is empty.
    for (auto& [name, values] : calls) {
        std::sort(values.begin(), values.end());
        std::printf("  %-22s median %7.1f ms  worst %7.1f ms  (%zu calls)\n", name.c_str(), values[values.size() / 2],
                    values.back(), values.size());
    }
    return 0;
}
