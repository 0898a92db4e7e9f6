/*
 * Takes a tool call by name, checks that the run is still current and the call is permitted, and
 * answers with JSON text or an error sentence. execute hands the call to dispatch, and the listing
 * and inspecting handlers obtain the user's consent before they use the controller. inspect keeps
 * its observation in a cache by application id; target, snapshot and element turn the ids of a
 * later call back into that observation and a control in it. Cache, declined actions, project root
 * and accessibility flag share one mutex. The text functions at the end build the key of a
 * declined action and the wording of a review.
 */
#include "TessalApp/AgentTools/TessalMacWorkSession.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalMacWorkProject.h"
#include "TessalApp/AgentTools/TessalMacWorkTools.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

// The size test refuses extra arguments and the loop refuses missing ones, so for distinct names
// both together mean exactly this set.
bool hasExactlyArguments(const DevelopmentToolCall& call, std::initializer_list<std::string_view> names) {
    if (call.arguments().size() != names.size()) return false;
    for (const auto name : names)
        if (!call.arguments().count(std::string(name))) return false;
    return true;
}

// Direction marks and controls as the one escape every review shows ("\\u{202E}"), so that
// what an application names its controls cannot reorder or hide what the review shows.
std::string escapedControls(const std::string& text) { return TessalProjectApprovalPresentation::visibleCommand(text); }

std::string consentReason() {
    return TessalAppText::string("desktopControlConsentReason",
                                 "Tessal asks to read and control other apps on this computer. You can turn this off "
                                 "in Computer & browser controls.");
}

}  // namespace

// currentProjectRoot_ is read from context_ because the parameter has already been moved from.
// This relies on context_ being declared earlier in the class, since members are initialised in
// declaration order.
TessalMacWorkSession::TessalMacWorkSession(TessalMacWorkContext context, TessalMacWorkDependencies dependencies)
    : context_(std::move(context)), dependencies_(std::move(dependencies)), currentProjectRoot_(context_.projectRoot) {}

// Callers repeat this check after a review or a controller call, because the run may have ended
// while they waited.
void TessalMacWorkSession::checkCurrent() const {
    if (dependencies_.cancel.stop_requested()) throw CancellationError();
    dependencies_.validateCurrent();
}

DevelopmentExternalResult TessalMacWorkSession::execute(const DevelopmentToolCall& call) {
    try {
        checkCurrent();
        // The lookup covers the full list of definitions, so tessal_mac_open_project is found here
        // even though it is not offered.
        const auto* tool = TessalMacWorkTools::definition(call.name());
        if (!tool) throw TessalMacWorkError::argument();
        if (!tool->isReadOnly && !context_.allowsActions)
            throw TessalMacWorkError(TessalMacWorkError::planModeSentence());
        return dispatch(call, *tool);
    } catch (const CancellationError&) {
        // Cancellation is rethrown ahead of the broader handlers; if one of them took it, an ended
        // run would look like an ordinary failed tool call.
        throw CancellationError();
    } catch (const Error& error) {
        return DevelopmentExternalResult(error.message(), true);
    } catch (const std::exception& error) {
        return DevelopmentExternalResult(error.what(), true);
    }
}

// execute has already refused unknown names, so the last line receives only click, type_text and
// press_key. A new definition needs its own branch here, or it would run as a control action.
DevelopmentExternalResult TessalMacWorkSession::dispatch(const DevelopmentToolCall& call,
                                                         const DevelopmentExternalTool& tool) {
    if (tool.name == "tessal_mac_apps") return applicationList(call);
    if (tool.name == "tessal_mac_inspect") return inspect(call);
    if (tool.name == "tessal_mac_open_app") return openApplication(call);
    if (tool.name == "tessal_mac_open_project") return openProject(call);
    return controlApplication(call);
}

// Returns at once when there is no consent store or control is already allowed. Otherwise the user
// is asked, and a refusal is remembered so that later calls fail without a new question.
void TessalMacWorkSession::requireControlConsent(const DevelopmentToolCall& call) {
    if (!dependencies_.consent || dependencies_.consent->controlAllowed()) return;
    static constexpr std::string_view consentKey = "desktop-control-consent";
    {
        // Only the lookup is locked. The review may wait on the user, and holding the lock that
        // long would block overlapping calls.
        std::lock_guard lock(mutex_);
        if (declinedActions_.count(std::string(consentKey)))
            throw TessalMacWorkError(TessalMacWorkError::alreadyDeclinedSentence());
    }
    MCPActionReview review;
    review.connectionName = TessalAppText::string("appAutomationTitle", "Computer & browser");
    review.toolName = call.name();
    review.arguments = consentReason();
    const bool allowed = dependencies_.review(review);
    // Checked before the answer is used, so one that arrives after cancellation neither allows
    // control nor counts as a refusal.
    checkCurrent();
    if (!allowed) {
        std::lock_guard lock(mutex_);
        declinedActions_.insert(std::string(consentKey));
        throw TessalMacWorkError(TessalMacWorkError::declinedSentence());
    }
    dependencies_.consent->setControlAllowed(true);
    {
        // Set before the request, so that a following inspect does not request accessibility a
        // second time.
        std::lock_guard lock(mutex_);
        didRequestAccessibility_ = true;
    }
    // The user's allow is what turns the session's accessibility bus on.
    dependencies_.controller->requestAccessibility();
    checkCurrent();
}

DevelopmentExternalResult TessalMacWorkSession::applicationList(const DevelopmentToolCall& call) {
    if (!call.arguments().empty()) throw TessalMacWorkError::argument();
    requireControlConsent(call);
    const auto permissions = dependencies_.controller->permissions();
    Json applications = Json::array();
    for (const auto& application : dependencies_.controller->availableApplications())
        applications.push_back({{"application_id", application.id},
                                {"name", application.name},
                                {"is_running", application.processIdentifier > 0}});
    return TessalMacWorkSessionText::result({{"applications", std::move(applications)},
                                             {"accessibility_granted", permissions.accessibilityGranted},
                                             {"screen_capture_granted", permissions.screenCaptureGranted}});
}

// Arguments are checked before consent, so a malformed call does not bother the user. The capture
// is both returned and cached; the snapshot_id in the answer is what a later action must present.
DevelopmentExternalResult TessalMacWorkSession::inspect(const DevelopmentToolCall& call) {
    if (!hasExactlyArguments(call, {"application_id"})) throw TessalMacWorkError::argument();
    const auto id = applicationID(call);
    requireControlConsent(call);
    const auto application = runningApplication(id);
    // The flag is tested and set under one lock, so of two overlapping calls only one makes the
    // request. The inspection then goes on whether or not access has been granted by that time.
    bool ask = false;
    if (!dependencies_.controller->permissions().accessibilityGranted) {
        std::lock_guard lock(mutex_);
        ask = !didRequestAccessibility_;
        didRequestAccessibility_ = true;
    }
    if (ask) {
        dependencies_.controller->requestAccessibility();
        checkCurrent();
    }
    auto observation = dependencies_.controller->inspect(application);
    checkCurrent();
    if (observation.applicationID != id) throw TessalMacWorkError::argument();
    // Built before store, which takes the observation by move.
    Json answer{{"application_id", id},
                {"snapshot_id", observation.id.text()},
                {"captured_at", observation.capturedAt.unixSeconds()},
                {"text", observation.text}};
    store(id, application, std::move(observation));
    return TessalMacWorkSessionText::result(answer);
}

void TessalMacWorkSession::store(const std::string& id, DesktopApplication application,
                                 AutomationSnapshot observation) {
    // A known id has its snapshot replaced, so only a new id can exceed the limit. With 8 cached,
    // a ninth makes 9 and one is erased, which may be the new one if its capture time is the
    // earliest.
    std::lock_guard lock(mutex_);
    snapshots_[id] = Snapshot{std::move(application), std::move(observation), ++insertions_};
    if (snapshots_.size() <= maximumSnapshots) return;
    // The earliest capture goes; of equal ones, the one stored first.
    auto oldest = snapshots_.begin();
    for (auto entry = snapshots_.begin(); entry != snapshots_.end(); ++entry) {
        const auto& candidate = entry->second;
        const auto& kept = oldest->second;
        if (candidate.observation.capturedAt < kept.observation.capturedAt ||
            (candidate.observation.capturedAt == kept.observation.capturedAt && candidate.insertion < kept.insertion))
            oldest = entry;
    }
    snapshots_.erase(oldest);
}

void TessalMacWorkSession::forget(const std::string& id) {
    std::lock_guard lock(mutex_);
    snapshots_.erase(id);
}

std::set<std::string> TessalMacWorkSession::cachedApplicationIDs() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> ids;
    for (const auto& [id, snapshot] : snapshots_) ids.insert(id);
    return ids;
}

// Asks the controller anew each time, so an application that has quit since the last step is
// noticed. An entry with a process identifier below 1 ends in the same error as a missing one.
DesktopApplication TessalMacWorkSession::runningApplication(const std::string& id) const {
    checkCurrent();
    for (const auto& application : dependencies_.controller->applications())
        if (application.id == id) {
            if (application.processIdentifier < 1) break;
            return application;
        }
    throw TessalMacWorkError(TessalMacWorkError::notRunningSentence());
}

// Missing, non-string, empty, oversized and null-containing values are refused alike. The limit of
// 12,000 counts bytes, not characters.
std::string TessalMacWorkSession::string(const std::string& name, const DevelopmentToolCall& call) const {
    const auto found = call.arguments().find(name);
    if (found == call.arguments().end()) throw TessalMacWorkError::argument();
    const auto* value = found->second.stringValue();
    if (!value || value->empty() || value->size() > maximumTextBytes || value->find('\0') != std::string::npos)
        throw TessalMacWorkError::argument();
    return *value;
}

std::string TessalMacWorkSession::applicationID(const DevelopmentToolCall& call) const {
    auto id = string("application_id", call);
    if (id.size() > maximumApplicationIDBytes) throw TessalMacWorkError::argument();
    // Said before any consent is asked: no answer of the user's would make it reachable.
    if (TessalMacWorkError::namesTessal(id)) throw TessalMacWorkError(TessalMacWorkError::ownWindowsSentence());
    return id;
}

TessalMacWorkSession::Target TessalMacWorkSession::target(const DevelopmentToolCall& call) const {
    Target target;
    target.applicationID = applicationID(call);
    const auto snapshotID = Uuid::parse(string("snapshot_id", call));
    if (!snapshotID) throw TessalMacWorkError::argument();
    target.snapshotID = *snapshotID;
    // A key press addresses the application as a whole: elementID stays empty, and element then
    // returns nothing.
    if (call.name() == "tessal_mac_press_key") return target;
    const auto found = call.arguments().find("element_id");
    if (found == call.arguments().end()) throw TessalMacWorkError::argument();
    const auto number = found->second.numberValue();
    // Accepts finite whole numbers from 1 to 2147483647: 3.0 becomes 3, while 2.5 and 0 are
    // refused. The range is tested first because casting a double that does not fit the integer
    // type is undefined.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number < 1 || *number > 2147483647.0)
        throw TessalMacWorkError::argument();
    target.elementID = static_cast<std::int64_t>(*number);
    return target;
}

TessalMacWorkSession::Snapshot TessalMacWorkSession::snapshot(const Target& target) const {
    checkCurrent();
    // Application and time are fetched before locking, so the lock is not held across the
    // controller call.
    const auto current = runningApplication(target.applicationID);
    const auto now = dependencies_.clock->now();
    std::lock_guard lock(mutex_);
    const auto found = snapshots_.find(target.applicationID);
    // A newer inspection replaces the cached snapshot, so an older id no longer matches. A restart
    // also makes it stale: captured from process 410 and now running as 522, the application is
    // refused although the snapshot id agrees.
    if (found == snapshots_.end() || found->second.observation.id != target.snapshotID ||
        found->second.application.processIdentifier != current.processIdentifier ||
        found->second.application.bundleIdentifier != current.bundleIdentifier)
        throw TessalMacWorkError(TessalMacWorkError::staleSentence());
    // An age of exactly 30 seconds passes and 30.5 does not. A negative age means the clock now
    // reads earlier than the capture, so the age says nothing and the snapshot counts as stale.
    const double age = now.secondsSince(found->second.observation.capturedAt);
    if (age < 0 || age > maximumSnapshotAge) throw TessalMacWorkError(TessalMacWorkError::staleSentence());
    return found->second;
}

std::optional<NativeElementInfo> TessalMacWorkSession::element(const Target& target) const {
    if (!target.elementID) return std::nullopt;
    // The answer must name the same application and element as the call, or the action would go on
    // with a control other than the one asked for.
    auto info = dependencies_.controller->elementInfo(*target.elementID, target.snapshotID);
    if (info.applicationID != target.applicationID || info.elementID != *target.elementID)
        throw TessalMacWorkError::argument();
    return info;
}

void TessalMacWorkSession::updateProjectRoot(const std::filesystem::path& folder) {
    checkCurrent();
    if (!folder.is_absolute()) throw TessalMacWorkError::argument();
    // Normalising keeps a trailing slash, which would make the comparison with the canonical path
    // fail, so "/work/app/" is shortened to "/work/app". The root has no file name either and
    // stays as it is.
    auto standardized = folder.lexically_normal();
    if (!standardized.has_filename() && standardized != standardized.root_path())
        standardized = standardized.parent_path();
    try {
        TessalMacWorkProject::requireDirectory(standardized);
    } catch (const TessalMacWorkError&) {
        throw TessalMacWorkError::argument();
    }
    std::error_code error;
    // canonical resolves links, so a folder reached through one comes out as a different path and
    // is refused.
    if (std::filesystem::canonical(standardized, error) != standardized || error) throw TessalMacWorkError::argument();
    // Root and cache change under one lock, so no overlapping call finds the new folder together
    // with older snapshots.
    std::lock_guard lock(mutex_);
    currentProjectRoot_ = standardized;
    snapshots_.clear();
}

namespace TessalMacWorkSessionText {

DevelopmentExternalResult result(const Json& object) {
    return DevelopmentExternalResult(json::writeCompact(object), false);
}

// snapshot_id and element_id are left out, so a declined action on an unchanged control gives the
// same key after a new inspection. Pressing return, which has no element, yields the tool name,
// the application id, an empty string and "return".
std::string declinedKey(const DevelopmentToolCall& call, const std::string& applicationID,
                        const std::optional<NativeElementInfo>& element) {
    std::string described;
    if (element)
        described = element->role + "\n" + element->subrole + "\n" + element->title + "\n" + element->description;
    std::string values;
    for (const auto* name : {"text", "key", "path"}) {
        const auto found = call.arguments().find(name);
        if (found == call.arguments().end() || !found->second.stringValue()) continue;
        if (!values.empty()) values += "\n";
        values += *found->second.stringValue();
    }
    const Json array = Json::array({call.name(), applicationID, described, values});
    return json::base64Encode(json::writeCompact(array));
}

// "AXMenuBarItem" as "menu bar item": the words a Linux desktop uses, not the walk's codes.
static std::string readableRole(std::string_view role) {
    // Each capital but the first starts a new word. The casts to unsigned char are needed because
    // isupper and tolower are undefined for negative values, which bytes outside ASCII can have.
    if (role.substr(0, 2) == "AX") role.remove_prefix(2);
    std::string words;
    for (std::size_t index = 0; index < role.size(); ++index) {
        const char c = role[index];
        if (std::isupper(static_cast<unsigned char>(c)) && index > 0) words += ' ';
        words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return words;
}

std::string reviewDocument(const DevelopmentToolCall& call, const DesktopApplication& application,
                           const std::string& reason, const std::optional<NativeElementInfo>& element) {
    Json document{{"application", application.name},
                  {"application_id", application.id},
                  {"reason", reason},
                  {"request", json::encode(call.arguments())}};
    if (element)
        document["native_target"] = {
            {"role", readableRole(element->role)}, {"title", element->title}, {"description", element->description}};
    // Escaping the finished text covers the names, the reason and the arguments alike.
    return escapedControls(json::writePrettySorted(document, json::PrettyStyle::plain));
}

std::string reviewSentence(const DevelopmentToolCall& call, const DesktopApplication& application,
                           const std::optional<NativeElementInfo>& element) {
    constexpr std::size_t shownCharacters = 60;
    // The ellipsis is added only if something was cut: 60 characters stay whole, 61 become 60 and
    // the mark. Escaping comes last so that the cut cannot split an escape.
    const auto shown = [](const std::string& value) {
        const auto cut = text::graphemePrefix(text::trimmed(value), shownCharacters);
        return escapedControls(cut.size() < text::trimmed(value).size() ? cut + "…" : cut);
    };
    const auto argument = [&call](const char* name) {
        const auto found = call.arguments().find(name);
        return found != call.arguments().end() && found->second.stringValue() ? *found->second.stringValue()
                                                                              : std::string();
    };
    const auto app = shown(application.name);
    std::string control;
    // The title names the control, or the description when the title is empty. If the chosen text
    // is blank, the role stands in, so the question does not show empty quotation marks.
    if (element) control = !element->title.empty() ? element->title : element->description;
    if (element && text::trimmed(control).empty()) control = readableRole(element->role);
    control = shown(control);
    const auto& name = call.name();
    if (name == "tessal_mac_open_app")
        return application.processIdentifier < 1
                   ? TessalAppText::bundle().format("desktopReviewOpenApp", "Open %@?", {app})
                   : TessalAppText::bundle().format("desktopReviewFocusApp", "Bring %@ to the front?", {app});
    if (name == "tessal_mac_click")
        return TessalAppText::bundle().format("desktopReviewClick", "Click “%@” in %@?", {control, app});
    if (name == "tessal_mac_type_text")
        return TessalAppText::bundle().format("desktopReviewType", "Type “%@” into “%@” in %@?",
                                              {shown(argument("text")), control, app});
    if (name == "tessal_mac_press_key")
        return TessalAppText::bundle().format("desktopReviewKey", "Press %@ in %@?", {shown(argument("key")), app});
    // Other tools, such as tessal_mac_open_project, have no question here and get an empty string.
    return {};
}

}  // namespace TessalMacWorkSessionText

}  // namespace tessal
