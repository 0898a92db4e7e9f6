// The desktop tools that change something: opening an application or a project, and
// clicking, typing and pressing keys in an application. Each passes the action policy
// and, where it asks, the user's review; after every wait the run, the snapshot, the
// element and the policy are checked again before anything is sent.

#include <chrono>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalApp/AgentTools/TessalComputerPointerGeometry.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalMacWorkProject.h"
#include "TessalApp/AgentTools/TessalMacWorkSession.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/Desktop/AutomationPolicy.h"

namespace tessal {
namespace {

// Equal counts plus every given name being expected make the two sets equal, so a call with a
// missing or an additional argument is turned down instead of being partly ignored.
bool sameArgumentNames(const DevelopmentToolCall& call, const std::set<std::string>& names) {
    if (call.arguments().size() != names.size()) return false;
    for (const auto& [name, value] : call.arguments())
        if (!names.count(name)) return false;
    return true;
}

// A missing argument and one that is not a string both give none, which lets the policy ask for
// text and key on calls that have neither.
std::optional<std::string> stringArgument(const DevelopmentToolCall& call, const std::string& name) {
    const auto found = call.arguments().find(name);
    if (found == call.arguments().end() || !found->second.stringValue()) return std::nullopt;
    return *found->second.stringValue();
}

constexpr std::string_view projectApplicationID = "com.apple.dt.Xcode";

}  // namespace

// Translates the tool call into the policy's action kind and evaluates it without asking anyone,
// so it can be repeated after a wait. A tool name not listed here counts as a click. Opening an
// application depends on its process: identifier 0 gives "launch", 1234 gives "activate".
AutomationDecision TessalMacWorkSession::policy(const DevelopmentToolCall& call, const DesktopApplication& application,
                                                const std::optional<NativeElementInfo>& element) const {
    std::string_view kind = "click";
    if (call.name() == "tessal_mac_open_app")
        kind = application.processIdentifier < 1 ? "launch" : "activate";
    else if (call.name() == "tessal_mac_open_project")
        kind = "launch";
    else if (call.name() == "tessal_mac_type_text")
        kind = "typeText";
    else if (call.name() == "tessal_mac_press_key")
        kind = "pressKey";
    const auto& policyID = application.bundleIdentifier ? *application.bundleIdentifier : application.id;
    return AutomationPolicy::evaluate(kind, policyID, element, stringArgument(call, "text"),
                                      stringArgument(call, "key"), std::nullopt, context_.goal, {});
}

// Returns true when the user reviewed and allowed the action, false when the policy lets it pass
// without a review; a refusal or a declined review throws. Callers that check the policy again
// later need that difference.
bool TessalMacWorkSession::authorize(const DevelopmentToolCall& call, const DesktopApplication& application,
                                     const std::optional<NativeElementInfo>& element) {
    checkCurrent();
    const auto key = TessalMacWorkSessionText::declinedKey(call, application.id, element);
    {
        // The lock covers just this lookup and, further down, the insertion. It is not held while
        // the review waits for the user, so other users of the session's state are not blocked
        // meanwhile.
        std::lock_guard lock(mutex_);
        // An action declined earlier is not put to the user again; the key ties the refusal to
        // this call, application and element.
        if (declinedActions_.count(key)) throw TessalMacWorkError(TessalMacWorkError::alreadyDeclinedSentence());
    }
    const auto decision = policy(call, application, element);
    if (decision.kind == AutomationDecision::Kind::automatic) return false;
    if (decision.kind == AutomationDecision::Kind::refused) throw TessalMacWorkError(decision.reason);
    MCPActionReview review;
    review.connectionName = TessalAppText::string("appAutomationTitle", "Computer & browser");
    review.toolName = call.name();
    review.arguments = TessalMacWorkSessionText::reviewDocument(call, application, decision.reason, element);
    review.summary = TessalMacWorkSessionText::reviewSentence(call, application, element);
    const bool allowed = dependencies_.review(review);
    // The run can end while the review is open. Checking before the answer is used means that an
    // ended run neither acts nor records a declined action.
    checkCurrent();
    if (allowed) return true;
    std::lock_guard lock(mutex_);
    declinedActions_.insert(key);
    throw TessalMacWorkError(TessalMacWorkError::declinedSentence());
}

DevelopmentExternalResult TessalMacWorkSession::openApplication(const DevelopmentToolCall& call) {
    if (!sameArgumentNames(call, {"application_id"})) throw TessalMacWorkError::argument();
    const auto id = applicationID(call);
    requireControlConsent(call);
    auto& controller = *dependencies_.controller;
    // Looked up through a function because the list is read twice, before the authorization and
    // after it.
    const auto find = [&]() -> std::optional<DesktopApplication> {
        for (const auto& candidate : controller.availableApplications())
            if (candidate.id == id) return candidate;
        return std::nullopt;
    };
    const auto application = find();
    if (!application) throw TessalMacWorkError::argument();
    authorize(call, *application, std::nullopt);
    checkCurrent();
    // The review may have taken a while. The decision holds for the application as it was found
    // then, so one that has since disappeared or changed is not opened on the strength of it.
    if (find() != application) throw TessalMacWorkError::argument();
    DesktopApplication opened;
    if (application->processIdentifier < 1) {
        opened = controller.launch(id);
        checkCurrent();
        // The controller reports what it really started; another id ends the call before a result
        // could name the wrong application.
        if (opened.id != id) throw TessalMacWorkError::argument();
    } else {
        if (!controller.canActivate()) throw TessalMacWorkError(TessalMacWorkError::needsX11Sentence());
        opened = runningApplication(id);
        // Same id but another process means the application was restarted in between, and the
        // authorization was given for the earlier process.
        if (opened.processIdentifier != application->processIdentifier) throw TessalMacWorkError::argument();
        controller.activate(opened);
        checkCurrent();
    }
    forget(id);
    return TessalMacWorkSessionText::result(
        {{"application_id", opened.id},
         {"name", opened.name},
         {"message",
          "The application was opened or focused. Inspect its actual state next; this does not establish a "
          "simulator boot or project launch."}});
}

DevelopmentExternalResult TessalMacWorkSession::openProject(const DevelopmentToolCall& call) {
    if (!sameArgumentNames(call, {"path"})) throw TessalMacWorkError::argument();
    const auto path = string("path", call);
    // Reads the project root under the lock at each call, so the second resolution below notices a
    // root that changed during the review.
    const auto root = [this] {
        std::lock_guard lock(mutex_);
        return currentProjectRoot_;
    };
    const auto folder = TessalMacWorkProject::resolve(path, root());
    auto& controller = *dependencies_.controller;
    std::optional<DesktopApplication> opener;
    for (const auto& candidate : controller.availableApplications())
        if (candidate.id == projectApplicationID) opener = candidate;
    // Comes before consent and review, so the user is not asked about a project that nothing here
    // can open.
    if (!opener) throw TessalMacWorkError(TessalMacWorkError::xcodeUnavailableSentence());
    requireControlConsent(call);
    authorize(call, *opener, std::nullopt);
    checkCurrent();
    // Resolves the path once more after the wait: if the same path now leads to another folder,
    // the call stops, and the folder opened is the one resolved before the user was asked.
    if (TessalMacWorkProject::resolve(path, root()) != folder) throw TessalMacWorkError::argument();
    const auto opened = controller.openProject(folder);
    checkCurrent();
    if (opened.id != opener->id) throw TessalMacWorkError::argument();
    forget(opener->id);
    return TessalMacWorkSessionText::result(
        {{"application_id", opened.id},
         {"path", path},
         {"message",
          "The project was opened in Xcode. Inspect Xcode's actual windows and menu bar, choose the "
          "requested simulator destination, then use its Product > Run control. Verify build and launch "
          "results from the visible app or captured screenshot."}});
}

// Sends one click, text entry or key press to an application seen in an earlier snapshot. The
// order matters: arguments, consent, element, authorization, a pause for the window, then the same
// checks again, and the action last. Afterwards the snapshot is dropped, so the next action needs
// a new inspection.
DevelopmentExternalResult TessalMacWorkSession::controlApplication(const DevelopmentToolCall& call) {
    const bool pressesKey = call.name() == "tessal_mac_press_key";
    const bool typesText = call.name() == "tessal_mac_type_text";
    // A click takes application_id, snapshot_id and element_id; typing adds text to these; a key
    // press has key in place of element_id.
    std::set<std::string> expected{"application_id", "snapshot_id", pressesKey ? "key" : "element_id"};
    if (typesText) expected.insert("text");
    if (!sameArgumentNames(call, expected)) throw TessalMacWorkError::argument();
    const auto text = typesText ? std::optional(string("text", call)) : std::nullopt;
    const auto key = pressesKey ? std::optional(string("key", call)) : std::nullopt;
    auto& controller = *dependencies_.controller;
    if (pressesKey && !controller.canActivate()) throw TessalMacWorkError(TessalMacWorkError::needsX11Sentence());
    // Read first, so that Tessal's own windows are refused before any consent is asked.
    applicationID(call);
    requireControlConsent(call);

    const auto target = this->target(call);
    const auto cached = snapshot(target);
    // The accessibility bus describes an element only while its window is the active one.
    if (controller.canActivate()) controller.activate(cached.application);
    // This description is what the policy judges and the user reviews, and the later comparison is
    // made against it.
    const auto described = element(target);
    const bool reviewed = authorize(call, cached.application, described);
    // Called for its check alone: the snapshot must still stand after a review that may have taken
    // long.
    snapshot(target);
    // Raise the window and let it settle; without X11 the window keeps its place.
    if (controller.canActivate()) controller.activate(cached.application);
    // A false return means the wait was cancelled, and the action is then abandoned before
    // anything is sent.
    if (!dependencies_.clock->sleepFor(std::chrono::milliseconds(150), dependencies_.cancel)) throw CancellationError();
    checkCurrent();
    snapshot(target);
    // The element must still be described exactly as it was when authorized; a button whose title
    // changed during the wait, say, is not clicked.
    if (element(target) != described) throw TessalMacWorkError::argument();
    const auto decision = policy(call, cached.application, described);
    if (decision.kind == AutomationDecision::Kind::refused) throw TessalMacWorkError(decision.reason);
    // An action that passed as automatic but now calls for a review is stopped, not sent
    // unreviewed. One the user has already allowed goes on without a second question.
    if (decision.kind == AutomationDecision::Kind::review && !reviewed)
        throw TessalMacWorkError(TessalMacWorkError::targetChangedSentence());

    // Stays empty for a key press, which has no element to point at, so the preview gets no marker
    // from it.
    std::optional<TessalComputerActionFeedback> feedback;
    if (pressesKey) {
        const auto fresh = controller.inspect(cached.application);
        // A key goes to the application and not to a named element, so the element check says
        // little here. The whole observed text is compared instead, and any difference from the
        // snapshot stops the key.
        if (fresh.text != cached.observation.text)
            throw TessalMacWorkError(TessalMacWorkError::controlsChangedSentence());
        controller.pressKey(*key, cached.application);
    } else {
        if (!target.elementID) throw TessalMacWorkError::argument();
        // Read before the action, because a click can close or move the very control that the
        // marker should show.
        const auto frame = controller.elementFrame(*target.elementID, target.snapshotID);
        std::string title;
        // The badge names the control (by its name, else its description) and the
        // application; a text field often has no name, and then the application alone.
        const std::string control = !described                  ? std::string()
                                    : !described->title.empty() ? described->title
                                                                : described->description;
        if (typesText) {
            controller.typeText(*text, *target.elementID, target.snapshotID);
            title = control.empty() ? TessalAppText::bundle().format("desktopActionTypedInApp", "Entered text in %@",
                                                                     {cached.application.name})
                                    : TessalAppText::bundle().format("desktopActionTyped", "Entered text in “%@” in %@",
                                                                     {control, cached.application.name});
        } else {
            controller.click(*target.elementID, target.snapshotID);
            title = control.empty() ? TessalAppText::string("controlActionClick", "Clicked a control")
                                    : TessalAppText::bundle().format("desktopActionClicked", "Clicked “%@” in %@",
                                                                     {control, cached.application.name});
        }
        // Without a usable frame, for instance one of zero width, the action still counts as sent
        // and just the feedback is left out.
        if (frame && TessalComputerPointerGeometry::isUsable(*frame))
            feedback = TessalComputerActionFeedback{title, target.applicationID, frame, dependencies_.clock->now()};
    }
    // Dropped before the run is checked: the action has been sent, so the old snapshot is outdated
    // even if the run has ended meanwhile.
    forget(target.applicationID);
    checkCurrent();
    // Reported after the check, so an ended run shows no feedback, and the callback itself is
    // optional.
    if (feedback && dependencies_.onTargetAction) dependencies_.onTargetAction(*feedback);
    return TessalMacWorkSessionText::result(
        {{"application_id", target.applicationID},
         {"message",
          "The native action was sent. Its prior snapshot is now invalid. Inspect the application or "
          "capture its window to verify the actual result before continuing."}});
}

}  // namespace tessal
