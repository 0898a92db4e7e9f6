/*
 * Reads one website page at a time in a headless Chromium that a detached worker thread drives
 * over a DevTools pipe. start() files a job under a mutex and wakes the worker; the worker's
 * ReadRun checks the address, starts or reuses the browser, navigates, answers paused requests and
 * samples the rendered page until it settles. The result travels back through complete(), which
 * hands it on only if that read is still the active one. A newer start(), finish() or destruction
 * ends the running read through its stop token. Browser, proxy and profile can outlast a single
 * read and are touched by the worker alone.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserReader.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalDevToolsPipe.h"
#include "TessalApp/Browser/TessalPagePeerConnections.h"
#include "TessalApp/Browser/TessalReaderProxy.h"
#include "TessalApp/Browser/TessalVisiblePage.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserLoadFailure.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadPolicy.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebURLPolicy.h"

namespace tessal {

using Clock = std::chrono::steady_clock;

// Shared by the reader object and its worker thread, so it outlives whichever goes first. The
// mutex guards pending, active, completion, activeStop and closing; options is set before the
// thread starts and is read without the lock.
struct TessalWorkspaceBrowserReader::State {
    struct Job {
        Uuid id;
        std::string url;
        std::stop_token stop;
    };

    Options options;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> pending;
    std::optional<Uuid> active;
    Completion completion;
    std::stop_source activeStop;
    bool closing = false;

    // The worker's own: the browser, its proxy and its profile.
    std::unique_ptr<TessalReaderProxy> proxy;
    std::unique_ptr<TessalDevToolsPipe> pipe;
    std::string targetID;
    std::string session;
    std::filesystem::path profile;
    std::shared_ptr<TessalReaderFrames> frames = std::make_shared<TessalReaderFrames>();

    // Answers a read at most once: whoever first finds the id active, the worker or finish(),
    // clears it and takes the completion, and a later call with the same id has no effect. The
    // completion runs after the lock is released, because it may call start(), which locks the
    // same mutex.
    void complete(const Uuid& id, Result result) {
        Completion ended;
        {
            std::lock_guard lock(mutex);
            if (active != id) return;
            active.reset();
            ended = std::move(completion);
            // Matters when finish() ends a read from outside: the worker sees the stop and leaves
            // the read.
            activeStop.request_stop();
        }
        if (ended) ended(std::move(result));
    }
    void run();
    void stopBrowser() {
        pipe.reset();
        session.clear();
    }
};

namespace {

std::exception_ptr failure(const std::string& key, const std::string& fallback) {
    return std::make_exception_ptr(TessalWorkspaceBrowserReadError(TessalAppText::string(key, fallback)));
}

std::exception_ptr processTerminated() {
    return failure("browserProcessTerminated", "The website stopped responding. Reload to try again.");
}

// Finds the first header of that name whose value is a string. The name passed in must be lower
// case, since only the entry's side is folded: an entry "Location" matches "location".
std::optional<std::string> header(const Json& headers, std::string_view name) {
    if (!headers.is_array()) return std::nullopt;
    for (const auto& entry : headers)
        if (entry.contains("name") && entry["name"].is_string() && entry.contains("value") &&
            entry["value"].is_string() && text::lowercased(entry["name"].get<std::string>()) == name)
            return entry["value"].get<std::string>();
    return std::nullopt;
}

bool samePage(const TessalWebPage& a, const TessalWebPage& b) {
    return a.text == b.text && a.source == b.source && a.links == b.links;
}

// One read, on the worker: the browser, the navigation's rules, and the sampling.
class ReadRun {
public:
    // The deadline runs from here, so the address check and a browser start use up the same time
    // as the page itself.
    ReadRun(TessalWorkspaceBrowserReader::State& state, const TessalWorkspaceBrowserReader::State::Job& job)
        : state_(state), job_(job), deadline_(Clock::now() + state.options.readTimeout) {}

    TessalRenderedPageReader::Result run();

private:
    struct TimedOut {};

    Json message();
    Json call(const std::string& method, const Json& params, bool inSession = true);
    void send(const std::string& method, const Json& params) { state_.pipe->send(method, params, state_.session); }
    void handle(const Json& message);
    void paused(const Json& params);
    void startBrowser();
    void attach();
    void sample();
    bool allowsPage(const std::string& url) const {
        return !state_.options.websiteScope || state_.options.websiteScope->canonicalPageURL(url).has_value();
    }
    void end(std::exception_ptr error) {
        if (!outcome_) outcome_ = TessalRenderedPageReader::Result(error);
    }

    TessalWorkspaceBrowserReader::State& state_;
    const TessalWorkspaceBrowserReader::State::Job& job_;
    Clock::time_point deadline_;
    std::optional<TessalRenderedPageReader::Result> outcome_;
    std::optional<std::string> approvedMainHost_;
    int navigateID_ = -1;
    bool loaded_ = false;
    // Counts main-frame loads, so that sample() can tell whether the document changed while its
    // commands were under way.
    int loadGeneration_ = 0;
    Clock::time_point nextSample_;
    int samples_ = 0;
    int stable_ = 0;
    std::optional<TessalWebPage> previous_;
    std::set<std::string> requests_;  // the requests this read let through
};

// Waits for the next browser message until the deadline or, once the page is loaded, until the
// next sample is due. Null means that the sampling time came before a message did. A stop and a
// passed deadline leave as exceptions, which also ends a wait inside call().
Json ReadRun::message() {
    const auto until = loaded_ && !outcome_ ? std::min(deadline_, nextSample_) : deadline_;
    if (auto next = state_.pipe->next(until, job_.stop)) return std::move(*next);
    if (job_.stop.stop_requested()) throw CancellationError();
    if (Clock::now() >= deadline_) throw TimedOut{};
    return nullptr;
}

// Answers to other commands and events are handled while the command is under way.
Json ReadRun::call(const std::string& method, const Json& params, bool inSession) {
    const int id =
        state_.pipe->send(method, params, inSession ? std::optional<std::string>(state_.session) : std::nullopt);
    while (true) {
        Json next = message();
        if (next.is_null()) continue;
        if (next.contains("id") && next["id"] == id) {
            if (next.contains("error")) throw TessalWebError(TessalWebError::Kind::unavailable);
            return next.value("result", Json::object());
        }
        // Paused requests must be answered even here, since the page may need them before the
        // awaited command can reply. Fields such as outcome_ and loaded_ can therefore change
        // during a call().
        handle(next);
    }
}

void ReadRun::startBrowser() {
    if (state_.pipe && !state_.pipe->isClosed()) return;
    state_.stopBrowser();
    const auto program = TessalWorkspaceBrowserReader::executable();
    if (!program) throw TessalWebError(TessalWebError::Kind::unavailable);
    std::vector<std::string> arguments = {"--remote-debugging-pipe",
                                          "--window-size=1024,768",
                                          "--no-first-run",
                                          "--no-default-browser-check",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--disable-extensions",
                                          "--disable-gpu",
                                          "--mute-audio",
                                          "--block-new-web-contents",
                                          "--deny-permission-prompts"};
    // The browser's own sandbox stays on; as root it cannot run, and only a test may
    // turn it off.
    if (::geteuid() == 0) {
        const char* allowed = std::getenv("TESSAL_TEST_ALLOW_NO_SANDBOX");
        if (!allowed || std::string_view(allowed) != "1") throw TessalWebError(TessalWebError::Kind::unavailable);
        arguments.push_back("--no-sandbox");
    }
    // Proxy and profile are made once and kept for later browsers; only the pipe is new on each
    // start.
    if (!state_.proxy) state_.proxy = std::make_unique<TessalReaderProxy>(state_.options.resolution);
    if (state_.profile.empty()) {
        std::string folder = (std::filesystem::temp_directory_path() / "tessal-reader-XXXXXX").string();
        if (!::mkdtemp(folder.data())) throw TessalWebError(TessalWebError::Kind::unavailable);
        state_.profile = folder;
    }
    arguments.push_back("--user-data-dir=" + state_.profile.string());
    arguments.push_back("--proxy-server=http://127.0.0.1:" + std::to_string(state_.proxy->port()));
    // Chromium normally sends loopback addresses past a proxy; this entry removes that exception,
    // so requests to localhost go through the proxy as well.
    arguments.push_back("--proxy-bypass-list=<-loopback>");
    for (const auto& extra : state_.options.extraArguments) arguments.push_back(extra);
    arguments.push_back("about:blank");
    state_.pipe = std::make_unique<TessalDevToolsPipe>(*program, arguments);
    // The browser leads a process group of its own; its helpers connect from within it.
    state_.proxy->serveGroup(state_.pipe->pid());
    try {
        attach();
    } catch (...) {
        // A browser that was not set up completely is never used.
        state_.stopBrowser();
        throw;
    }
}

// Binds the browser's first page, or a new one if there is none, and sets its rules before the
// read navigates. The order matters: the target id must be known before discovery starts, or
// handle() would have nothing to tell this page from the extra ones it closes.
void ReadRun::attach() {
    state_.targetID.clear();
    const Json targets = call("Target.getTargets", Json::object(), false);
    for (const auto& target : targets.value("targetInfos", Json::array()))
        if (target.value("type", "") == "page") {
            state_.targetID = target.value("targetId", "");
            break;
        }
    if (state_.targetID.empty())
        state_.targetID = call("Target.createTarget", {{"url", "about:blank"}}, false).value("targetId", "");
    state_.session =
        call("Target.attachToTarget", {{"targetId", state_.targetID}, {"flatten", true}}, false).value("sessionId", "");
    // From here on every other page the browser opens is closed at once.
    call("Target.setDiscoverTargets", {{"discover", true}}, false);
    call("Browser.setDownloadBehavior", {{"behavior", "deny"}}, false);
    call("Page.enable", Json::object());
    // Before any document of the page's own: its UDP would pass no proxy.
    call("Page.addScriptToEvaluateOnNewDocument", {{"source", page_peer_connections::removalScript}});
    // A request pauses before it is sent and again when its response headers arrive, and waits
    // each time until paused() answers. Authentication challenges arrive as events too.
    call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}, {"requestStage", "Request"}},
                                                    {{"urlPattern", "*"}, {"requestStage", "Response"}}})},
                          {"handleAuthRequests", true}});
}

// Decides on one paused request; responseStatusCode marks the response stage. Each path answers
// the request exactly once, since an unanswered one would stay held. Only main-frame decisions end
// the read; a refused subframe or subresource is simply missing from the page.
void ReadRun::paused(const Json& params) {
    const std::string requestID = params.value("requestId", "");
    const Json& request = params.value("request", Json::object());
    const std::string url = request.value("url", "");
    const bool document = params.value("resourceType", "") == "Document";
    // The page's target id doubles as the id of its main frame, which tells subframe documents
    // apart.
    const bool mainFrame = document && params.value("frameId", "") == state_.targetID;
    // An aborted navigation leaves the shown document alone (a blocked one would show an error page).
    const auto refuse = [&] { send("Fetch.failRequest", {{"requestId", requestID}, {"errorReason", "Aborted"}}); };
    const auto proceed = [&] { send("Fetch.continueRequest", {{"requestId", requestID}}); };
    if (outcome_) return refuse();
    if (params.contains("responseStatusCode")) {
        // A response of a request this read never let through is a late one of an earlier read.
        if (!requests_.contains(requestID)) return refuse();
        if (!mainFrame) return proceed();
        const int status = params["responseStatusCode"].get<int>();
        const Json& headers = params.value("responseHeaders", Json::array());
        // A redirect goes on, and its target comes back as a new paused request that passes the
        // request stage again. A 302 without a location goes to refusal() like any other response.
        if (status >= 300 && status < 400 && header(headers, "location")) return proceed();
        std::string mimeType = header(headers, "content-type").value_or("");
        // The header may carry parameters: "text/html; charset=utf-8" becomes "text/html". Without
        // a semicolon find() gives npos and the whole value is kept.
        mimeType = text::trimmed(mimeType.substr(0, mimeType.find(';')));
        if (auto error = TessalWorkspaceBrowserReadPolicy::refusal(
                {status, mimeType, header(headers, "content-disposition"), header(headers, "cf-mitigated")})) {
            refuse();
            return end(error);
        }
        return proceed();
    }
    // Request stage: https only, and documents only by GET; the proxy admits public hosts only.
    const auto host = TessalWorkspaceBrowserReadPolicy::httpsHost(url);
    // A subframe at http or a posted form is refused without ending the read; only a main-frame
    // address that is not https ends it here.
    if (!text::startsWith(text::lowercased(url), "https://") || (document && request.value("method", "") != "GET")) {
        refuse();
        if (mainFrame && !text::startsWith(text::lowercased(url), "https://"))
            end(std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unsafeURL)));
        return;
    }
    // Noted before the request goes on, because the response stage and the authentication event
    // look for its id here.
    requests_.insert(requestID);
    if (!mainFrame) return proceed();
    if (!host || !allowsPage(url)) {
        refuse();
        return end(std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unsafeURL)));
    }
    if (host != approvedMainHost_) {
        try {
            TessalWebURLPolicy::validatePublicHTTPS(url, state_.options.resolution);
        } catch (...) {
            refuse();
            return end(std::current_exception());
        }
        approvedMainHost_ = host;
    }
    proceed();
}

void ReadRun::handle(const Json& message) {
    // A message with an id is a reply. Only the navigation's own matters here; replies to other
    // commands sent without waiting are dropped.
    if (message.contains("id")) {
        if (message["id"] == navigateID_ && message.contains("result")) {
            const Json& result = message["result"];
            if (result.value("isDownload", false))
                end(failure("browserUnsupportedDownload",
                            "Downloads are not supported in this browser. Open the "
                            "website in your default browser to download."));
            else if (!result.value("errorText", "").empty())
                end(std::make_exception_ptr(
                    TessalWorkspaceBrowserReadError(browser_load_failure::message(result.value("errorText", "")))));
        }
        return;
    }
    const std::string method = message.value("method", "");
    const Json& params = message.value("params", Json::object());
    if (method == "Fetch.requestPaused") {
        paused(params);
    } else if (method == "Fetch.authRequired") {
        send("Fetch.continueWithAuth",
             {{"requestId", params.value("requestId", "")}, {"authChallengeResponse", {{"response", "CancelAuth"}}}});
        // Keeps a late challenge of an earlier read from ending this one. A challenge for a
        // subresource of this read does end it, as the frame is not asked about.
        if (requests_.contains(params.value("requestId", "")))
            end(std::make_exception_ptr(TessalWebReadFailure(TessalWebReadFailure::Kind::userAuthenticationRequired)));
    } else if (method == "Page.frameStartedLoading" && params.value("frameId", "") == state_.targetID) {
        // A navigation of the page's own (a script redirect) starts the sampling again.
        loaded_ = false;
        ++loadGeneration_;
        samples_ = stable_ = 0;
        previous_.reset();
    } else if ((method == "Page.loadEventFired" || method == "Page.frameStoppedLoading") && !loaded_ &&
               (method == "Page.loadEventFired" || params.value("frameId", "") == state_.targetID)) {
        // Loaded, or a navigation of the page's own that was refused: sample what is shown.
        loaded_ = true;
        // The first sample is due at once. If the other of the two events follows, it finds
        // loaded_ set and leaves the schedule alone.
        nextSample_ = Clock::now();
    } else if (method == "Page.screencastFrame") {
        // Acknowledged at once: the view keeps only the newest picture anyway.
        if (params.contains("sessionId") && params["sessionId"].is_number_integer())
            send("Page.screencastFrameAck", {{"sessionId", params["sessionId"]}});
        if (params.contains("data") && params["data"].is_string())
            state_.frames->offer(params["data"].get<std::string>());
    } else if (method == "Page.javascriptDialogOpening") {
        // An open dialog blocks the page's scripts, and with them the sampling, until it is
        // answered.
        send("Page.handleJavaScriptDialog", {{"accept", false}});
    } else if (method == "Page.downloadWillBegin" && params.value("frameId", "") == state_.targetID) {
        end(failure("browserUnsupportedDownload",
                    "Downloads are not supported in this browser. Open the website in your default browser to "
                    "download."));
    } else if (method == "Inspector.targetCrashed" || method == "Target.targetCrashed") {
        end(processTerminated());
    } else if (method == "Target.targetCreated") {
        // New windows of the page are closed at once.
        const Json& info = params.value("targetInfo", Json::object());
        if (!state_.targetID.empty() && info.value("type", "") == "page" &&
            info.value("targetId", "") != state_.targetID)
            state_.pipe->send("Target.closeTarget", {{"targetId", info.value("targetId", "")}});
    }
}

// Takes one snapshot of the page and compares it with the one before. Five equal snapshots in a
// row give the result; after twelve counted samples the latest page is taken as it stands, or the
// content counts as unsupported if the last sample gave no page.
void ReadRun::sample() {
    const int generation = loadGeneration_;
    // An isolated world shares the document with the page but has script globals of its own, so
    // what the page's scripts redefine in theirs does not change how the expression runs.
    const auto world =
        call("Page.createIsolatedWorld",
             {{"frameId", state_.targetID}, {"worldName", "tessal-reader"}, {"grantUniveralAccess", false}});
    const Json evaluated = call("Runtime.evaluate", {{"expression", TessalVisiblePage::expression()},
                                                     {"contextId", world.value("executionContextId", 0)},
                                                     {"returnByValue", true},
                                                     {"awaitPromise", true}});
    const Json history = call("Page.getNavigationHistory", Json::object());
    // The three calls above also ran handle(), which may have ended the read or seen a new load.
    // Their answers could then mix two documents, so the sample is dropped and not counted.
    if (outcome_ || generation != loadGeneration_ || !loaded_) return;
    if (evaluated.contains("exceptionDetails"))
        return end(std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unsupportedContent)));
    std::string currentURL;
    const auto index = history.value("currentIndex", -1);
    const Json& entries = history.value("entries", Json::array());
    if (index >= 0 && static_cast<std::size_t>(index) < entries.size()) currentURL = entries[index].value("url", "");
    std::optional<TessalWebPage> page;
    try {
        page = TessalVisiblePage::page(
            evaluated.value("result", Json::object()).value("value", Json()), currentURL, approvedMainHost_,
            [this](const std::string& url) { return allowsPage(url); }, std::chrono::system_clock::now());
    } catch (...) {
        return end(std::current_exception());
    }
    ++samples_;
    if (!page) {
        stable_ = 0;
        previous_.reset();
    } else {
        // Counts equal snapshots including the first: for pages A, B, B, B, B, B it runs 1, 1, 2,
        // 3, 4, 5, so the sixth sample ends the read.
        stable_ = previous_ && samePage(*page, *previous_) ? stable_ + 1 : 1;
        previous_ = std::move(page);
        if (stable_ >= 5) {
            outcome_ = TessalRenderedPageReader::Result(*previous_);
            return;
        }
    }
    // Bounds a page that keeps changing, such as one with a running clock. The count starts again
    // with each main-frame load, so a page that keeps reloading is bounded by the deadline
    // instead.
    if (samples_ >= 12) {
        if (previous_)
            outcome_ = TessalRenderedPageReader::Result(*previous_);
        else
            end(std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unsupportedContent)));
        return;
    }
    nextSample_ = Clock::now() + state_.options.sampleInterval;
}

// Carries the read from the address check to its result. A cancellation leaves as an exception,
// while a timeout, a closed pipe and other errors of the read come back as a result that holds the
// error.
TessalRenderedPageReader::Result ReadRun::run() {
    // The picture stops with the read; the last frame stays on the tab.
    struct StopScreencast {
        TessalWorkspaceBrowserReader::State& state;
        ~StopScreencast() {
            try {
                // A timeout or a closed pipe has already taken the browser down by the time this
                // runs, hence the tests. The catch is needed because an exception must not leave a
                // destructor.
                if (state.pipe && !state.pipe->isClosed() && !state.session.empty())
                    state.pipe->send("Page.stopScreencast", Json::object(), state.session);
            } catch (...) {
                // A browser that has gone sends nothing more anyway.
            }
        }
    } stopScreencast{state_};
    try {
        // The address is checked before the browser starts, so a refused one launches nothing.
        // Storing the host spares the first main-frame request a repeat of the same check.
        if (!allowsPage(job_.url)) throw TessalWebError(TessalWebError::Kind::unsafeURL);
        TessalWebURLPolicy::validatePublicHTTPS(job_.url, state_.options.resolution);
        approvedMainHost_ = TessalWorkspaceBrowserReadPolicy::httpsHost(job_.url);
        startBrowser();
        if (state_.frames->hasListener())
            send("Page.startScreencast",
                 {{"format", "jpeg"}, {"quality", 70}, {"maxWidth", 1280}, {"maxHeight", 800}, {"everyNthFrame", 1}});
        // Not awaited through call(), which would go on waiting for the reply after an outcome is
        // set; the loop below stops at the outcome, and handle() knows the reply by this id.
        navigateID_ = state_.pipe->send("Page.navigate", {{"url", job_.url}}, state_.session);
        while (!outcome_) {
            Json next = message();
            if (!next.is_null())
                handle(next);
            else if (loaded_ && Clock::now() >= nextSample_)
                sample();
        }
    } catch (const CancellationError&) {
        // The browser stays for the next read, so only the page's loading is stopped. There is no
        // pipe if no browser was started or its setup failed.
        if (state_.pipe) state_.pipe->send("Page.stopLoading", Json::object(), state_.session);
        throw;
    } catch (const TimedOut&) {
        // A page that never settles may keep its browser busy: the next read starts a new one.
        state_.stopBrowser();
        return std::make_exception_ptr(TessalWebReadFailure(TessalWebReadFailure::Kind::timedOut));
    } catch (const TessalDevToolsPipe::Closed&) {
        state_.stopBrowser();
        return processTerminated();
    } catch (...) {
        if (state_.pipe) state_.pipe->send("Page.stopLoading", Json::object(), state_.session);
        return std::current_exception();
    }
    if (std::holds_alternative<std::exception_ptr>(*outcome_))
        state_.pipe->send("Page.stopLoading", Json::object(), state_.session);
    return std::move(*outcome_);
}

}  // namespace

// Takes one job at a time and reads it with the lock released, so start() and finish() do not wait
// for a page.
void TessalWorkspaceBrowserReader::State::run() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return pending.has_value() || closing; });
            // Closing comes before a waiting job, whose caller the destructor has already
            // answered.
            if (closing) break;
            job = std::move(*pending);
            pending.reset();
        }
        if (job.stop.stop_requested()) continue;
        try {
            auto result = ReadRun(*this, job).run();
            complete(job.id, std::move(result));
        } catch (const CancellationError&) {
            // Ended by its caller or a newer read, which already answered.
        }
    }
    // The browser goes first because it uses both the proxy and the profile folder. Removing the
    // folder is best effort: an error is ignored.
    stopBrowser();
    proxy.reset();
    if (!profile.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(profile, ignored);
    }
}

TessalWorkspaceBrowserReader::TessalWorkspaceBrowserReader(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    // Detached, so destroying the reader does not wait for a page. The lambda's copy of the
    // pointer keeps State alive until the worker has cleaned up.
    std::thread([state = state_] { state->run(); }).detach();
}

// Answers a caller still waiting with a cancellation and leaves the cleanup to the worker. With
// active cleared, a result that the worker still delivers matches no id and is dropped.
TessalWorkspaceBrowserReader::~TessalWorkspaceBrowserReader() {
    Completion ended;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        state_->active.reset();
        state_->activeStop.request_stop();
        ended = std::move(state_->completion);
    }
    state_->wake.notify_all();
    if (ended) ended(std::make_exception_ptr(CancellationError()));
}

// Replaces the active read, if there is one: its caller gets a CancellationError outside the lock,
// and its job is overwritten if the worker has not picked it up yet.
Uuid TessalWorkspaceBrowserReader::start(const std::string& url, Completion completion) {
    const Uuid id = Uuid::random();
    Completion ended;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->active) {
            ended = std::move(state_->completion);
            state_->activeStop.request_stop();
        }
        state_->active = id;
        state_->completion = std::move(completion);
        // The old source is stopped above before it is replaced; a new one is needed because a
        // stop cannot be withdrawn.
        state_->activeStop = std::stop_source();
        state_->pending = State::Job{id, url, state_->activeStop.get_token()};
    }
    state_->wake.notify_all();
    if (ended) ended(std::make_exception_ptr(CancellationError()));
    return id;
}

// Does nothing if the id is no longer the active read; otherwise its caller gets the error and the
// worker is told to stop.
void TessalWorkspaceBrowserReader::finish(const Uuid& id, std::exception_ptr error) { state_->complete(id, error); }

std::optional<Uuid> TessalWorkspaceBrowserReader::activeID() const {
    std::lock_guard lock(state_->mutex);
    return state_->active;
}

std::shared_ptr<TessalReaderFrames> TessalWorkspaceBrowserReader::frames() const { return state_->frames; }

std::optional<std::string> TessalWorkspaceBrowserReader::executable() {
    // The first path that this process may execute wins; with neither, startBrowser() fails as
    // unavailable.
    for (const char* path : {"/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium-headless-shell"})
        if (::access(path, X_OK) == 0) return std::string(path);
    return std::nullopt;
}

}  // namespace tessal
