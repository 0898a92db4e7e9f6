/*
 * Turns each controller operation into a job on one worker thread and hands its value or exception
 * back to the waiting caller. The public methods copy their arguments into the job and go through
 * run; the State behind a controller is used only inside such jobs and so needs no lock.
 * Operations on a given application pass through resolve, which lists the running applications
 * again and yields a process handle. Element operations work instead on the snapshot store that is
 * passed to inspect, so an inspection has to come before them.
 */
#include "TessalAutomation/DesktopDisplay/MacController.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <variant>

#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/ImageCodec.h"
#include "Platform/Immortal.h"
#include "Platform/OneShotGate.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalAutomation/Desktop/AccessibilityActions.h"
#include "TessalAutomation/Desktop/AccessibilitySnapshots.h"
#include "TessalAutomation/Desktop/AutomationPolicy.h"
#include "TessalAutomation/Desktop/DesktopApplicationIdentity.h"
#include "TessalAutomation/Desktop/MacControlError.h"
#include "TessalAutomation/Desktop/PreviewWindowChoice.h"
#include "TessalAutomation/Desktop/TessalDevelopmentApplicationCatalog.h"
#include "TessalAutomation/Desktop/TessalMacPreviewError.h"
#include "TessalAutomation/DesktopDisplay/AccessibilityBus.h"
#include "TessalAutomation/DesktopDisplay/AtspiAccessibility.h"
#include "TessalAutomation/DesktopDisplay/DesktopEntries.h"
#include "TessalAutomation/DesktopDisplay/LinuxDesktopSession.h"
#include "TessalAutomation/DesktopDisplay/ProcessHandle.h"
#include "TessalAutomation/DesktopDisplay/ScreenCapture.h"

namespace tessal {

namespace {

using Kind = MacControlError::Kind;

// How long `launch` waits for the started application to show up on the bus, and
// how often it looks.
constexpr auto launchWait = std::chrono::seconds(20);
constexpr auto launchPoll = std::chrono::milliseconds(200);
// Counted in graphemes by openBrowser, not in bytes; a URL of exactly this length still passes.
constexpr std::size_t maximumURLLength = 8192;
constexpr std::size_t maximumProcessFile = 256 * 1024;

// The one thread on which libatspi and every controller's state live. It is never
// torn down: a controller may be released while a cancelled operation still runs.
class SerialThread {
public:
    // The thread starts with the first call, and the function-local static makes that start happen
    // once even when several callers arrive together.
    static SerialThread& shared() {
        static auto& thread = immortal([] { return SerialThread(); });
        return thread;
    }

    // Jobs run in the order they were posted. The lock is dropped before the notification so that
    // the woken thread does not run straight into a held mutex.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_one();
    }

private:
    SerialThread() : thread_([this] { loop(); }) { thread_.detach(); }

    // A job must not let an exception out, since that would end the whole process; run catches
    // everything its work throws.
    void loop() {
        for (;;) {
            // Declared inside the loop so that a finished job and all it captured are destroyed on
            // this thread before the next wait.
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs without the lock, so other threads can go on posting while a long operation is
            // under way.
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    // Must stay the last member: the thread enters loop as soon as it is constructed, and by then
    // the mutex, the condition and the queue have to exist.
    std::thread thread_;
};

// Marked noreturn so that functions and lambdas with a result, such as resolve, may end in a call
// to it without a return statement.
[[noreturn]] void fail(Kind kind, std::string detail = {}) { throw MacControlError(kind, std::move(detail)); }

// The first `maximumProcessFile` bytes of a /proc file; empty when it cannot be read.
std::string readProcessFile(int processIdentifier, const char* name) {
    std::ifstream file("/proc/" + std::to_string(processIdentifier) + "/" + name, std::ios::binary);
    // Files under /proc report no useful size, so a full buffer is offered and then cut to what
    // arrived. A file that could not be opened gives a count of 0 and thus an empty string.
    std::string contents(maximumProcessFile, '\0');
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    contents.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return contents;
}

// The first match in PATH order wins. Empty parts of PATH are skipped and do not stand for the
// current directory; an unset PATH falls back to the two standard folders.
std::optional<std::string> executableInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    for (const auto& folder : text::split(path != nullptr ? path : "/usr/bin:/bin", ":")) {
        if (folder.empty()) {
            continue;
        }
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The stable sort keeps applications that compare equal in the order they were collected, so two
// windows' worth of the same name do not swap places at random.
void sortByName(std::vector<DesktopApplication>& applications) {
    std::stable_sort(applications.begin(), applications.end(),
                     [](const auto& a, const auto& b) { return text::compareNumeric(a.name, b.name) < 0; });
}

}  // namespace

struct MacController::State {
    std::shared_ptr<Clock> clock = Clock::system();
    SnapshotStore store;
    LinuxDesktopSession session;
    // Built from the store, the session and the clock, so it has to stay below them: members are
    // initialised in the order of their declaration.
    AccessibilityActions actions{store, session, *clock};

    // The desktop entries, read again once they are a few seconds old: every action
    // resolves its application, and an action should not wait on the entries' files.
    std::vector<DesktopEntries::Entry> installedEntries() {
        // A steady clock, so a change of the system time neither freezes the cache nor empties it.
        // With entries read at second 0, a call at second 4 gets the kept list and one at second 6
        // reads the files again.
        auto now = std::chrono::steady_clock::now();
        if (!entriesReadAt_ || now - *entriesReadAt_ > std::chrono::seconds(5)) {
            entries_ = DesktopEntries::all();
            entriesReadAt_ = now;
        }
        return entries_;
    }
    std::vector<DesktopEntries::Entry> entries_;
    std::optional<std::chrono::steady_clock::time_point> entriesReadAt_;

    // The last preview's pixels, by their hash, and its PNG: a window that did not change
    // since the last second is not encoded again.
    struct EncodedPreview {
        int width = 0;
        int height = 0;
        std::size_t hash = 0;
        std::string png;
    };
    std::optional<EncodedPreview> lastPreview;
    std::string previewPng(const DecodedImage& image) {
        // The hash covers the pixel bytes alone. Width and height are compared beside it because
        // the same bytes could be laid out as 2 by 3 or as 3 by 2 pixels.
        const std::size_t hash = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size()));
        if (lastPreview && lastPreview->width == image.width && lastPreview->height == image.height &&
            lastPreview->hash == hash)
            return lastPreview->png;
        // Dropped before encoding, so that an encoder that throws leaves no entry behind.
        lastPreview.reset();
        auto png = ImageCodec::encodePng(image);
        // An empty result is not kept, so the next call with the same pixels tries to encode them
        // again.
        if (!png.empty()) lastPreview = EncodedPreview{image.width, image.height, hash, png};
        return png;
    }

    // The ID a running process goes by: its launcher's entry, its systemd scope, or
    // its window class matched to an installed entry.
    std::optional<std::string> identify(int processIdentifier, const std::vector<X11Window>& windows,
                                        std::optional<std::vector<DesktopEntries::Entry>>& entries) {
        // The sources are tried in a fixed order and the first ID found wins. The two that need
        // only the process's own files come first, since they can spare the reading of the desktop
        // entries.
        if (auto id = DesktopApplicationIdentity::fromEnvironment(
                readProcessFile(processIdentifier, "environ"),
                TessalDevelopmentApplicationCatalog::xdgDataDirectories(), processIdentifier)) {
            return id;
        }
        if (auto id = DesktopApplicationIdentity::fromControlGroup(readProcessFile(processIdentifier, "cgroup"))) {
            return id;
        }
        // Filled by the first process that gets this far and then shared by the rest of the same
        // listing, because the caller passes one optional to all its calls.
        if (!entries) {
            entries = installedEntries();
        }
        // A process may own several windows; each of them is tried until one leads to an ID.
        for (const auto& window : windows) {
            if (window.processIdentifier != processIdentifier) {
                continue;
            }
            std::map<std::string, std::string> startupClasses;
            std::vector<std::string> ids;
            for (const auto& entry : *entries) {
                startupClasses[entry.id] = entry.startupWMClass;
                ids.push_back(entry.id);
            }
            if (auto id = DesktopApplicationIdentity::fromWindowClass(window.instance, window.windowClass,
                                                                      startupClasses, ids)) {
                return id;
            }
        }
        // The program its one entry's Exec line starts (gedit, gnome-calculator).
        std::map<std::string, std::string> executables;
        for (const auto& entry : *entries) {
            executables[entry.id] = entry.executable;
        }
        return DesktopApplicationIdentity::fromCommandLine(readProcessFile(processIdentifier, "cmdline"), executables);
    }

    // Lists the processes that are on the accessibility bus and also have a window, each once. The
    // bus gives the candidates, X11 the windows, and identify the ID.
    std::vector<DesktopApplication> running() {
        std::vector<DesktopApplication> result;
        auto onBus = AtspiAccessibility::applications();
        X11Display* display = session.display();
        std::vector<X11Window> windows = display != nullptr ? display->clientList() : std::vector<X11Window>{};
        std::set<int> withWindow;
        for (const auto& window : windows) {
            // Every window of this process is left out: Tessal never lists, inspects or
            // drives itself.
            if (window.viewable && (window.normalType || window.dialogType) && window.processIdentifier > 0 &&
                window.processIdentifier != ::getpid()) {
                withWindow.insert(window.processIdentifier);
            }
        }
        std::optional<std::vector<DesktopEntries::Entry>> entries;
        std::set<int> listed;
        std::map<int, std::pair<std::string, std::string>> seen;
        for (const auto& application : onBus) {
            int pid = application.processIdentifier;
            if (pid == ::getpid()) {
                continue;
            }
            // With an X11 display its client list decides. Without one the application is asked
            // for its windows over the bus instead, so the listing still works.
            bool hasWindow = display != nullptr ? withWindow.contains(pid)
                                                : !application.root->arrayAttribute("AXWindows")
                                                       .value_or(std::vector<AccessibilityNode::Node>{})
                                                       .empty();
            // The window test comes first, so a process is marked as listed only when it is really
            // added. A second bus entry with the same process number is then dropped by the failed
            // insert.
            if (!hasWindow || !listed.insert(pid).second) {
                continue;
            }
            auto id = identify(pid, windows, entries);
            DesktopApplicationIdentity::ListedNames names;
            if (id) {
                if (auto entry = DesktopEntries::find(*id)) {
                    names.entry = entry->name;
                }
                names.entryID = *id;
            }
            names.bus = application.name;
            names.program = text::trimmed(readProcessFile(pid, "comm"));
            // The bus's name of a process that was busy this time is the one it gave
            // before, while the same program runs under that number.
            auto remembered = busNames_.find(pid);
            // The program name guards against a reused process number. If 4000 was gedit at the
            // last listing and is vim now, the remembered name is not used.
            if (remembered != busNames_.end() && remembered->second.first == names.program) {
                names.remembered = remembered->second.second;
            }
            if (!names.bus.empty()) {
                seen[pid] = {names.program, names.bus};
            } else if (!names.remembered.empty()) {
                // Carried over unchanged, so the name survives several listings in a row in which
                // the bus gives none.
                seen[pid] = remembered->second;
            }
            // An unidentified process still gets an id made from its number, while its
            // bundleIdentifier stays empty. Code that needs a real desktop ID has to test the
            // latter.
            result.push_back(DesktopApplication{id ? *id : DesktopApplicationIdentity::processID(pid),
                                                DesktopApplicationIdentity::displayName(names, pid), id, pid});
        }
        // Replaces the whole map, so processes that were not listed this time are forgotten and
        // the map cannot grow with every process ever seen.
        busNames_ = std::move(seen);
        sortByName(result);
        return result;
    }
    // By process: its program's name and the name the bus last gave it.
    std::map<int, std::pair<std::string, std::string>> busNames_;

    // The live process behind `application`, still under the same ID.
    std::shared_ptr<ProcessHandle> resolve(const DesktopApplication& application) {
        if (application.processIdentifier == ::getpid()) {
            fail(Kind::ownApplication);
        }
        // Opened before the listing below, so the number cannot pass to another process unnoticed
        // between the check and the use of the handle. Entries from available that are not running
        // carry the number 0, for which open returns null.
        auto handle = ProcessHandle::open(application.processIdentifier);
        if (!handle || handle->isTerminated()) {
            fail(Kind::applicationUnavailable);
        }
        for (const auto& candidate : running()) {
            // Both the number and the ID must match. For an unidentified application both IDs are
            // empty and compare equal, so there the number alone decides.
            if (candidate.processIdentifier == application.processIdentifier &&
                candidate.bundleIdentifier == application.bundleIdentifier) {
                return handle;
            }
        }
        fail(Kind::applicationUnavailable);
    }

    // Merges running applications with installed ones from the policy's list, one entry per ID.
    // Running ones go in first and therefore win over their installed counterpart.
    std::vector<DesktopApplication> available() {
        std::map<std::string, DesktopApplication> byID;
        std::vector<std::string> order;
        for (auto& application : running()) {
            // When several processes share an ID, the first in name order is kept and the others
            // are left out.
            if (byID.emplace(application.id, application).second) {
                order.push_back(application.id);
            }
        }
        for (const auto& id : AutomationPolicy::knownApplicationIDs()) {
            if (byID.contains(id)) {
                continue;
            }
            // Known IDs that are not installed here are passed over silently.
            auto location = TessalDevelopmentApplicationCatalog::installedApplicationURL(id);
            if (!location) {
                continue;
            }
            std::string name;
            if (auto entry = DesktopEntries::find(id)) {
                name = entry->name;
            }
            if (name.empty()) {
                // The file name without its last extension serves when the entry has no name:
                // org.example.Editor.desktop becomes org.example.Editor.
                name = location->stem().string();
            }
            // Process number 0 marks an application that is installed but not running; launch can
            // start it, while resolve rejects it.
            byID.emplace(id, DesktopApplication{id, name, id, 0});
            order.push_back(id);
        }
        std::vector<DesktopApplication> result;
        for (const auto& id : order) {
            result.push_back(byID.at(id));
        }
        // The running part was already sorted, but the installed ones were appended behind it, so
        // the merged list is sorted once more.
        sortByName(result);
        return result;
    }
};

// Posts work to the serial thread and waits for its outcome. It must not be called from inside
// another job: the inner job would queue behind the outer one, which would be waiting for it. Work
// must own what it uses, because a cancelled caller can return while the job still runs.
template <typename Work>
auto MacController::run(Work work) {
    using Result = decltype(work(std::declval<State&>()));
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    // Shared by the caller and the job, so whichever of them finishes last still finds it alive.
    auto gate = std::make_shared<OneShotGate<Stored>>();
    // Read here because the token belongs to the calling thread's task; on the serial thread it
    // would no longer be at hand.
    std::stop_token caller = task::currentStopToken();
    SerialThread::shared().post([gate, caller, state = state_, work = std::move(work)]() mutable {
        try {
            task::withStopToken(caller, [&] {
                // A job whose caller was cancelled while it sat in the queue ends here without
                // touching the state.
                task::checkCancellation();
                if constexpr (std::is_void_v<Result>) {
                    work(*state);
                    gate->resolve(std::monostate{});
                } else {
                    gate->resolve(work(*state));
                }
            });
        } catch (...) {
            // Carries the exception over to the caller's wait, so errors such as MacControlError
            // surface in the public method and not on the serial thread.
            gate->fail(std::current_exception());
        }
        // The state's nodes are released here, on this thread.
        state.reset();
    });
    if constexpr (std::is_void_v<Result>) {
        gate->wait(caller);
    } else {
        return gate->wait(caller);
    }
}

MacController::MacController() : state_(std::make_shared<State>()) {}

// Does not wait. The reset queues behind the operations already posted, and each of those holds
// its own share of the state, so none of them loses it midway.
MacController::~MacController() {
    // The store holds accessibility nodes, which must be released on the serial thread.
    SerialThread::shared().post([state = std::move(state_)]() mutable { state.reset(); });
}

std::string MacController::permissionSettingsPath() { return "system settings \u2192 Accessibility"; }

MacPermissionState MacController::permissions() {
    return run([](State& state) {
        // Goes through the serial thread even for a plain query, since asking for the display may
        // reconnect it and so change the session.
        return MacPermissionState{AccessibilityBus::isEnabled(), state.session.display() != nullptr};
    });
}

void MacController::requestAccessibility() {
    run([](State&) { AccessibilityBus::enable(); });
}

// Prompts for nothing; it reports whether there is an X11 display at this moment.
bool MacController::requestScreenCapture() { return permissions().screenCaptureGranted; }

// Works on the caller's thread, as it uses nothing from the state.
void MacController::openPrivacySettings() {
    // GNOME's control centre, else KDE's system settings on the accessibility module.
    const std::vector<std::pair<std::string, std::string>> candidates{{"gnome-control-center", "universal-access"},
                                                                      {"systemsettings", "kcm_access"},
                                                                      {"systemsettings5", "kcm_access"}};
    for (const auto& [program, argument] : candidates) {
        if (auto executable = executableInPath(program)) {
            SubprocessOptions options;
            options.executable = *executable;
            options.arguments = {argument};
            options.standardOutput = SubprocessOptions::Stream::null;
            options.standardError = SubprocessOptions::Stream::null;
            // A failed start is swallowed, and the return below ends the search at the first
            // program found in PATH.
            try {
                Subprocess::spawn(options)->detach();
            } catch (const SubprocessError&) {
            }
            return;
        }
    }
}

std::vector<DesktopApplication> MacController::applications() {
    return run([](State& state) { return state.running(); });
}

std::vector<DesktopApplication> MacController::availableApplications() {
    return run([](State& state) { return state.available(); });
}

std::vector<DesktopApplication> MacController::browsers() {
    std::vector<DesktopApplication> result;
    for (auto& application : applications()) {
        // An application without a desktop ID is never counted as a browser, whatever its name.
        if (application.bundleIdentifier && AutomationPolicy::browserIDs().contains(*application.bundleIdentifier)) {
            result.push_back(std::move(application));
        }
    }
    return result;
}

// Starts the application in one job and then looks for it in a series of short ones. The waiting
// between looks happens on the caller's thread, which leaves the serial thread free for other
// operations.
DesktopApplication MacController::launch(const std::string& applicationID) {
    int started = run([applicationID](State& state) {
        auto available = state.available();
        // Limits launching to what availableApplications offers, so an arbitrary ID from the
        // caller is refused before anything is looked up or started.
        if (std::none_of(available.begin(), available.end(), [&](const auto& a) { return a.id == applicationID; })) {
            fail(Kind::applicationUnavailable);
        }
        auto location = TessalDevelopmentApplicationCatalog::installedApplicationURL(applicationID);
        // Only a desktop entry can be launched, so a location of another type is treated as not
        // available.
        if (!location || location->extension() != ".desktop") {
            fail(Kind::applicationUnavailable);
        }
        // The last point at which a cancellation leaves no trace; after the next call the program
        // has been started.
        task::checkCancellation();
        auto launched = DesktopEntries::launch(applicationID);
        if (launched.processIdentifier <= 0) {
            fail(Kind::actionFailed, launched.failure);
        }
        return launched.processIdentifier;
    });
    // A single-instance application may hand over to a process that already runs, so
    // any process under the ID counts, the started one first.
    auto deadline = std::chrono::steady_clock::now() + launchWait;
    for (;;) {
        auto running = applications();
        std::optional<DesktopApplication> found;
        for (const auto& application : running) {
            // The first process under the ID is taken, and only the started one may replace it.
            // With processes 10, 20 and 30 of which 20 was started, 10 is taken, 20 replaces it
            // and 30 does not.
            if (application.bundleIdentifier == applicationID && (!found || application.processIdentifier == started)) {
                found = application;
            }
        }
        if (found) {
            return *found;
        }
        // Tested after the look, so there is at least one look, and one more after a sleep that
        // ran past the deadline. With these constants that makes about a hundred looks at most.
        if (std::chrono::steady_clock::now() >= deadline) {
            fail(Kind::applicationUnavailable);
        }
        task::sleepFor(launchPoll);
    }
}

void MacController::activate(const DesktopApplication& application) {
    run([application](State& state) {
        // Called for its checks alone; the returned handle is not needed.
        state.resolve(application);
        X11Display* display = state.session.display();
        if (display == nullptr) {
            fail(Kind::activationFailed);
        }
        std::optional<std::uint32_t> target;
        for (const auto& window : display->clientList()) {
            // Prefers the first viewable window and falls back to the first hidden one. For hidden
            // A, hidden B and viewable C, A is noted, B is passed over, and C replaces A and ends
            // the search.
            if (window.processIdentifier == application.processIdentifier && (window.normalType || window.dialogType) &&
                (!target || window.viewable)) {
                target = window.id;
                if (window.viewable) {
                    break;
                }
            }
        }
        if (!target || !display->requestActivation(*target)) {
            fail(Kind::activationFailed);
        }
    });
}

// The address is checked on the caller's thread before a job is posted, so a bad one fails at
// once.
void MacController::openBrowser(const std::string& url, const std::optional<DesktopApplication>& browser) {
    auto components = URLComponents::parse(url);
    if (!components) {
        fail(Kind::invalidURL);
    }
    // Lowercased first, since schemes ignore case and HTTPS is as good as https.
    std::string scheme = text::lowercased(components->scheme.value_or(""));
    if ((scheme != "http" && scheme != "https") || !components->host || components->host->empty() || components->user ||
        components->password || text::graphemeCount(url) > maximumURLLength) {
        fail(Kind::invalidURL);
    }
    run([url, browser](State& state) {
        if (browser) {
            // A chosen browser must be running under its ID; for the default browser no such check
            // is made.
            state.resolve(*browser);
            // The ID must be among the known browsers and have a desktop entry, because openURI is
            // given that ID to open the address with.
            if (!browser->bundleIdentifier || !AutomationPolicy::browserIDs().contains(*browser->bundleIdentifier) ||
                !DesktopEntries::find(*browser->bundleIdentifier)) {
                fail(Kind::browserRequired);
            }
            if (!DesktopEntries::openURI(url, browser->bundleIdentifier)) {
                fail(Kind::actionFailed, "The browser could not open the address.");
            }
            return;
        }
        if (!DesktopEntries::openURI(url, std::nullopt)) {
            fail(Kind::actionFailed, "The default browser could not open the address.");
        }
    });
}

AutomationSnapshot MacController::inspect(const DesktopApplication& application) {
    return run([application](State& state) {
        // Checked before resolve, so that a switched-off accessibility bus is reported as such and
        // not as a missing application.
        if (!state.session.accessibilityEnabled()) {
            fail(Kind::accessibilityRequired);
        }
        auto handle = state.resolve(application);
        auto root = AtspiAccessibility::application(application.processIdentifier);
        if (!root) {
            fail(Kind::inspectionFailed);
        }
        // The store passed here is the one the actions were built with, which ties the IDs in the
        // result to later clicks and typing.
        return inspectApplication(*root, application.name, application.id, handle, *state.clock, state.store);
    });
}

void MacController::click(std::int64_t elementID, const Uuid& snapshotID) {
    // Captures copies of both IDs. No application is named, as the element is picked by its
    // snapshot and its number.
    run([=](State& state) {
        AtspiAccessibility::refresh();
        state.actions.click(elementID, snapshotID);
    });
}

void MacController::typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) {
    // The view is copied into a string, because its characters belong to the caller, who may be
    // gone before the job reads them.
    run([text = std::string(text), elementID, snapshotID](State& state) {
        AtspiAccessibility::refresh();
        state.actions.typeText(text, elementID, snapshotID);
    });
}

void MacController::pressKey(std::string_view key, const DesktopApplication& application) {
    // Keys go to an application and not to a snapshot element, so the accessibility check and the
    // resolving that inspect does are repeated here.
    run([key = std::string(key), application](State& state) {
        if (!state.session.accessibilityEnabled()) {
            fail(Kind::accessibilityRequired);
        }
        auto handle = state.resolve(application);
        state.actions.pressKey(key, *handle, application.id);
    });
}

NativeElementInfo MacController::elementInfo(std::int64_t elementID, const Uuid& snapshotID) {
    return run([=](State& state) {
        AtspiAccessibility::refresh();
        return state.actions.elementInfo(elementID, snapshotID);
    });
}

std::optional<ScreenRect> MacController::elementFrame(std::int64_t elementID, const Uuid& snapshotID) {
    return run([=](State& state) {
        AtspiAccessibility::refresh();
        return state.actions.elementFrame(elementID, snapshotID);
    });
}

// Finds the application's window, captures it at a bounded moment and encodes it, checking between
// the slow steps that the caller still wants it and that the process still lives.
TessalMacControlPreview MacController::capturePreview(const DesktopApplication& application) {
    return run([application](State& state) {
        using PreviewKind = TessalMacPreviewError::Kind;
        // The application is resolved once; its process handle then tells whether it is
        // still the same process at each later step, without listing the bus again.
        std::shared_ptr<ProcessHandle> process;
        auto previewApplication = [&] {
            if (process) {
                if (process->isTerminated()) throw TessalMacPreviewError(PreviewKind::applicationUnavailable);
                return;
            }
            try {
                // Only MacControlError is translated; a cancellation passes through unchanged, as
                // the caller expects.
                process = state.resolve(application);
            } catch (const MacControlError&) {
                throw TessalMacPreviewError(PreviewKind::applicationUnavailable);
            }
        };
        X11Display* display = state.session.display();
        if (display == nullptr) {
            throw TessalMacPreviewError(PreviewKind::permissionRequired);
        }
        previewApplication();
        std::vector<PreviewWindow> windows;
        // Windows of all processes are gathered, not just the application's own, since the test
        // for covering windows below needs the others too.
        for (const auto& window : display->clientList()) {
            windows.push_back(PreviewWindow{window.id, window.processIdentifier, window.viewable,
                                            window.normalType || window.dialogType, window.frame});
        }
        task::checkCancellation();
        previewApplication();
        std::optional<ScreenRect> focusedFrame;
        if (AccessibilityBus::isEnabled()) {
            if (auto root = AtspiAccessibility::application(application.processIdentifier)) {
                // Shortened for the one question about the focused window, so a busy application
                // holds up the serial thread only briefly, and set to a second again afterwards.
                root->setMessagingTimeout(std::chrono::milliseconds(200));
                if (auto window = root->elementAttribute("AXFocusedWindow")) {
                    focusedFrame = window->frame();
                }
                root->setMessagingTimeout(std::chrono::milliseconds(1000));
            }
        }
        // The focused frame is a hint and may be empty, as it is when accessibility is off or the
        // application does not answer.
        auto chosen = PreviewWindowChoice::choose(windows, application.processIdentifier, focusedFrame);
        if (!chosen) {
            throw TessalMacPreviewError(PreviewKind::windowUnavailable);
        }
        auto size = PreviewWindowChoice::captureSize(chosen->frame.width, chosen->frame.height);
        auto image = ScreenCapture::captureWindow(*display, static_cast<std::uint32_t>(chosen->window), size);
        if (!image) {
            throw TessalMacPreviewError(PreviewKind::windowUnavailable);
        }
        task::checkCancellation();
        // Capturing takes time, so a process that ended meanwhile is reported as unavailable and
        // its last picture is not returned.
        previewApplication();
        if (state.session.display() == nullptr) {
            throw TessalMacPreviewError(PreviewKind::permissionRequired);
        }
        std::string png;
        try {
            png = state.previewPng(*image);
        } catch (const ImageCodecError&) {
            throw TessalMacPreviewError(PreviewKind::encodingFailed);
        }
        // The encoder can fail by throwing or by returning nothing; both end in the same error.
        if (png.empty()) {
            throw TessalMacPreviewError(PreviewKind::encodingFailed);
        }
        // Read after the capture, so the flag describes the stacking close to the moment of the
        // picture.
        const auto stacking = display->stackingList();
        const bool covered = PreviewWindowChoice::isCovered(
            chosen->window, std::vector<unsigned long>(stacking.begin(), stacking.end()), windows);
        return TessalMacControlPreview{application.id, state.clock->now(), chosen->frame, std::move(png), covered};
    });
}

}  // namespace tessal
