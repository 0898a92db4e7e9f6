/*
 * Runs HTTP transfers on libcurl, which is loaded at first use and called through a table of
 * function pointers. HttpClient::send gathers a body under size limits on top of stream, which
 * drives one transfer in a loop on the calling thread. libcurl's callbacks share one TransferState
 * on stream's stack; they record exceptions there, and stream rethrows them after the loop.
 * Another thread cancels a transfer by setting an atomic flag and then waking its wait. With
 * connection reuse on, Impl holds multi handles between transfers.
 */
#include "Platform/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "Platform/Immortal.h"
#include "Platform/Task.h"
#include "Platform/URLComponents.h"

namespace tessal {
namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl's functions, loaded with the first transfer rather than with the program: it
// brings a dozen libraries (TLS, HTTP/2, SSH, LDAP) that a start does not need.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    // This function is variadic, so the compiler converts no argument to the type an option
    // expects. Pass a long for numeric options (1L, not 1) and a curl_off_t for those ending in
    // _LARGE.
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// Loads and initialises libcurl once (thread-safe); throws HttpError when it cannot.
const Curl& libcurl() {
    // Written only while the static below is initialised, which one thread does while others wait.
    // A failure is remembered: later calls throw the same text without trying to load again.
    static auto& failure = immortal<std::string>();
    static const std::optional<Curl> loaded = []() -> std::optional<Curl> {
        // Never unloaded: libcurl keeps global state for the process's life.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = ::dlerror();
            failure = std::string("libcurl could not be loaded: ") + (reason ? reason : "unknown");
            return std::nullopt;
        }
        Curl functions;
        bool complete = true;
        // Takes the pointer's type from the field it fills. One missing symbol leaves complete
        // false for good, however many later ones are found.
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            complete = complete && function;
        };
        bind(functions.global_init, "curl_global_init");
        bind(functions.easy_init, "curl_easy_init");
        bind(functions.easy_cleanup, "curl_easy_cleanup");
        bind(functions.easy_setopt, "curl_easy_setopt");
        bind(functions.easy_getinfo, "curl_easy_getinfo");
        bind(functions.easy_strerror, "curl_easy_strerror");
        bind(functions.multi_init, "curl_multi_init");
        bind(functions.multi_cleanup, "curl_multi_cleanup");
        bind(functions.multi_add_handle, "curl_multi_add_handle");
        bind(functions.multi_remove_handle, "curl_multi_remove_handle");
        bind(functions.multi_perform, "curl_multi_perform");
        bind(functions.multi_poll, "curl_multi_poll");
        bind(functions.multi_wakeup, "curl_multi_wakeup");
        bind(functions.multi_info_read, "curl_multi_info_read");
        bind(functions.slist_append, "curl_slist_append");
        bind(functions.slist_free_all, "curl_slist_free_all");
        if (!complete) {
            failure = "The loaded libcurl lacks a function this program calls.";
            return std::nullopt;
        }
        // Must run before the other libcurl calls. Being part of the static's initialisation, it
        // runs once and no other thread can get the table earlier.
        functions.global_init(CURL_GLOBAL_DEFAULT);
        return functions;
    }();
    if (!loaded) throw HttpError(HttpError::Kind::transfer, failure);
    return *loaded;
}

// Folds only the ASCII letters, whatever the locale, which suits header names.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t index = 0; index < a.size(); ++index) {
        char x = a[index];
        char y = b[index];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Line ends are cut at the back only, because libcurl hands over each header line with its CR LF
// still attached.
std::string_view trimmedSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Judges by the code alone. The caller, stream, changes the kind to notHttp in cases that need to
// know whether a connection was made.
HttpError::Kind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpError::Kind::invalidURL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return HttpError::Kind::connectionFailed;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::Kind::timedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return HttpError::Kind::tls;
        default:
            return HttpError::Kind::transfer;
    }
}

// "host:port:a,b" for CURLOPT_RESOLVE, IPv6 addresses in brackets; nullopt without a host.
std::optional<std::string> pinnedResolveEntry(const std::string& url, const std::vector<std::string>& addresses) {
    // For scheme https, host h and addresses a and b the result is "h:443:a,b". A URL that does
    // not parse or has no host gives nullopt, which stream reports as invalidURL.
    auto components = URLComponents::parse(url);
    if (!components || !components->host || components->host->empty()) return std::nullopt;
    std::int64_t port = components->port.value_or(0);
    // libcurl matches an entry by host and port together, so the port must be the one the transfer
    // will connect to, also when the URL leaves it out.
    if (!components->port) {
        std::string scheme = components->scheme.value_or("");
        for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        port = scheme == "http" ? 80 : 443;
    }
    std::string entry = *components->host + ":" + std::to_string(port) + ":";
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        if (index > 0) entry += ",";
        // A colon is enough to tell the two apart, since a dotted IPv4 address has none.
        bool isIPv6 = addresses[index].find(':') != std::string::npos;
        entry += isIPv6 ? "[" + addresses[index] + "]" : addresses[index];
    }
    return entry;
}

}  // namespace

// The base class is initialised before the members, so it copies the text before detail_ moves it
// away.
HttpError::HttpError(Kind kind, std::string detail) : Error(detail), kind_(kind), detail_(std::move(detail)) {}

// The first match in order of arrival wins; further values of a repeated header are found only by
// walking headers.
std::optional<std::string> HttpResponseHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

namespace {

// A multi handle owns the cache of the connections its transfers made.
struct MultiHandle {
    // Calling libcurl() here can throw HttpError when the library cannot be loaded. multi_init
    // itself reports failure as null, which stream checks.
    CURLM* handle = libcurl().multi_init();
    MultiHandle() = default;
    // A copy would clean the same handle up twice.
    MultiHandle(const MultiHandle&) = delete;
    MultiHandle& operator=(const MultiHandle&) = delete;
    ~MultiHandle() {
        // Closes the cached connections along with the handle.
        if (handle) libcurl().multi_cleanup(handle);
    }
};

}  // namespace

// One transfer on its own multi handle, so that a wake-up (cancellation) interrupts
// its wait at once.
struct Transfer {
    CURLM* multi = nullptr;
    // Set by other threads while the transfer's own thread reads them. They are kept apart because
    // stream throws an HttpError of kind cancelled for the first and a CancellationError for the
    // second.
    std::atomic<bool> clientCancelled{false};
    std::atomic<bool> taskCancelled{false};

    void wake() {
        // libcurl allows this call from another thread while the handle is in use. Set a flag
        // before it, so that the loop finds the reason when it wakes; a wake-up that comes before
        // the wait begins makes that wait return at once.
        if (multi) libcurl().multi_wakeup(multi);
    }
};

struct HttpClient::Impl {
    // Idle multi handles whose connection caches hold the open connections of finished
    // transfers, most recent last (only when the session reuses connections).
    static constexpr std::size_t maximumIdleHandles = 4;

    // Guards the active set, the idle handles and the released flag below.
    std::mutex mutex;
    std::condition_variable idle;
    // Points at Transfer objects on the stacks of running stream calls, so each must be taken out
    // before its call ends.
    std::set<Transfer*> active;
    std::vector<std::unique_ptr<MultiHandle>> idleHandles;
    bool released = false;

    std::unique_ptr<MultiHandle> takeIdleHandle() {
        std::lock_guard lock(mutex);
        if (idleHandles.empty()) return nullptr;
        // The most recently used handle is taken, as its connections are the likeliest to be still
        // open.
        std::unique_ptr<MultiHandle> handle = std::move(idleHandles.back());
        idleHandles.pop_back();
        return handle;
    }
    // The handle is a parameter and so outlives the lock inside: one that is not kept closes its
    // connections after the mutex is released.
    void keepIdleHandle(std::unique_ptr<MultiHandle> handle) {
        std::lock_guard lock(mutex);
        if (released || idleHandles.size() >= maximumIdleHandles) return;  // closed on the way out
        idleHandles.push_back(std::move(handle));
    }

    void add(Transfer* transfer) {
        std::lock_guard lock(mutex);
        // The destructor's sweep has already passed by then, so a transfer registered late starts
        // out cancelled.
        if (released) transfer->clientCancelled = true;
        active.insert(transfer);
    }
    void remove(Transfer* transfer) {
        std::lock_guard lock(mutex);
        active.erase(transfer);
        // Notifying under the lock keeps the waiting destructor from going on, and destroying the
        // condition variable, before this call returns.
        if (active.empty()) idle.notify_all();
    }
    // Marks the transfers registered now and returns without waiting for them; later ones run
    // normally. Holding the lock keeps each Transfer alive while it is woken, since its stream
    // must take the same lock to remove it.
    void cancelAll() {
        std::lock_guard lock(mutex);
        for (Transfer* transfer : active) {
            transfer->clientCancelled = true;
            transfer->wake();
        }
    }
};

namespace {

struct TransferState {
    Transfer transfer;
    HttpResponseHead head;
    // Makes sure the head handler is called at most once, whether the first body bytes or the end
    // of the transfer trigger it.
    bool headDelivered = false;
    bool stoppedByCaller = false;
    bool bodyTooLarge = false;
    bool aborted = false;
    // An exception must not pass through libcurl's C code, so callbacks keep it here and return a
    // failure code instead.
    std::exception_ptr callbackError;
    // The last moment bytes moved in either direction; the idle timeout counts from here.
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;
    const std::function<void(const HttpResponseHead&)>* onHead = nullptr;
    const std::function<bool(std::string_view)>* onData = nullptr;
    // After the caller stopped, a client that keeps connections reads on for a moment,
    // so that a stop at the body's last line (the rest is only the chunked terminator)
    // still leaves the connection open; more than a few bytes, or a slow end, close it.
    bool drainsAfterStop = false;
    // Counts only the bytes that arrive after the stop, over all calls.
    std::size_t drainedBytes = 0;
    SteadyClock::time_point drainDeadline;
    // The session's check of new connections, and whether this transfer opened one
    // that the check has not seen yet.
    const std::function<void()>* connectionCheck = nullptr;
    bool uncheckedConnection = false;
    // The request body read from a file: where the next read starts, and whether the
    // file let the transfer down.
    const HttpFileBody* bodyFile = nullptr;
    // Never passes the file body's length: reads are cut to what remains and seeks beyond it are
    // refused.
    std::uint64_t bodyFileOffset = 0;
    bool bodyFileFailed = false;

    bool deliverHead() {
        if (headDelivered) return true;
        // Set before the handler runs, so that one that throws is not called a second time.
        headDelivered = true;
        if (onHead && *onHead) {
            try {
                (*onHead)(head);
            } catch (...) {
                callbackError = std::current_exception();
                return false;
            }
        }
        return true;
    }
};

// Called by libcurl for one header line at a time; returning anything but the full byte count
// would fail the transfer. Trailers after a chunked body come here too, so the head that stream
// returns can hold headers the head handler never saw.
size_t onHeaderLine(char* buffer, size_t size, size_t count, void* context) {
    auto* state = static_cast<TransferState*>(context);
    std::string_view line(buffer, size * count);
    state->lastActivity = SteadyClock::now();
    if (line.substr(0, 5) == "HTTP/") {
        // A new response begins (an interim 1xx or the final one).
        state->head = HttpResponseHead();
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            int status = 0;
            // Reads the digits after the first space: "HTTP/1.1 204 No Content" gives 204.
            // Stopping above 999 keeps a long run of digits from overflowing the int.
            for (std::size_t index = space + 1; index < line.size() && line[index] >= '0' && line[index] <= '9';
                 ++index) {
                status = status * 10 + (line[index] - '0');
                if (status > 999) break;
            }
            state->head.status = status;
        }
        return size * count;
    }
    auto colon = line.find(':');
    // Splits at the first colon, so "X-Time: 10:30" gives the name "X-Time" and the value "10:30".
    // The blank line that ends the headers has no colon and adds nothing.
    if (colon != std::string_view::npos) {
        state->head.headers.emplace_back(std::string(trimmedSpaces(line.substr(0, colon))),
                                         std::string(trimmedSpaces(line.substr(colon + 1))));
    }
    return size * count;
}

// How much a stopped transfer reads on before its connection is given up.
constexpr std::size_t maximumDrainedBytes = 4096;
// Short, because stream keeps its caller waiting while it drains.
constexpr auto drainTime = std::chrono::milliseconds(200);

size_t onBodyData(char* buffer, size_t size, size_t count, void* context) {
    auto* state = static_cast<TransferState*>(context);
    std::size_t length = size * count;
    // Once the caller has returned false its handler is not called again; what follows is only
    // counted. After 4000 drained bytes a piece of 100 makes 4100, which is over 4096 and ends the
    // transfer.
    if (state->stoppedByCaller) {
        state->drainedBytes += length;
        return state->drainedBytes > maximumDrainedBytes ? CURL_WRITEFUNC_ERROR : length;
    }
    // The head is final when the first body bytes arrive, so it is handed over here, ahead of
    // them.
    if (!state->deliverHead()) return CURL_WRITEFUNC_ERROR;
    bool keepGoing = true;
    try {
        keepGoing = (*state->onData)(std::string_view(buffer, length));
    } catch (...) {
        state->callbackError = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    // Taken after the handler returns, so that the time it spends on the data does not count as
    // silence of the server.
    state->lastActivity = SteadyClock::now();
    if (!keepGoing) {
        state->stoppedByCaller = true;
        // Without draining, this error ends the transfer at once. It is not reported as a failure,
        // because stoppedByCaller is already set.
        if (!state->drainsAfterStop) return CURL_WRITEFUNC_ERROR;
        state->drainDeadline = SteadyClock::now() + drainTime;
    }
    return length;
}

size_t onBodyFileRead(char* buffer, size_t size, size_t count, void* context) {
    auto* state = static_cast<TransferState*>(context);
    const HttpFileBody& file = *state->bodyFile;
    std::uint64_t remaining = file.length - state->bodyFileOffset;
    // With a length of 10000, an offset of 8192 and room for 16384 bytes, this asks for 1808. At
    // the end it is 0, and returning 0 tells libcurl the body is complete.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, size * count));
    if (wanted == 0) return 0;
    ssize_t got = -1;
    do {
        // Reads at an explicit offset, which leaves the descriptor's own position alone and lets a
        // seek be a mere change of bodyFileOffset.
        got = ::pread(file.fileDescriptor, buffer, wanted, static_cast<off_t>(state->bodyFileOffset));
    } while (got < 0 && errno == EINTR);
    // A zero here means that the file ended before its announced length, as a finished body has
    // returned above.
    if (got <= 0) {
        // Fewer bytes than announced would leave the peer waiting for the rest.
        state->bodyFileFailed = true;
        return CURL_READFUNC_ABORT;
    }
    state->bodyFileOffset += static_cast<std::uint64_t>(got);
    state->lastActivity = SteadyClock::now();
    return static_cast<size_t>(got);
}

// libcurl calls this to rewind when it has to send the body again, for instance on a new
// connection after a reused one turned out dead.
int onBodyFileSeek(void* context, curl_off_t offset, int origin) {
    auto* state = static_cast<TransferState*>(context);
    // An offset equal to the length is allowed and makes the next read return 0.
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > state->bodyFile->length) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    state->bodyFileOffset = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

int onSocketOpened(void* context, curl_socket_t, curlsocktype purpose) {
    auto* state = static_cast<TransferState*>(context);
    // Runs only when a socket is created. A transfer on a reused connection leaves the flag false,
    // and its check is skipped.
    if (purpose == CURLSOCKTYPE_IPCXN) state->uncheckedConnection = true;
    return CURL_SOCKOPT_OK;
}

// Called once the connection is ready and before the request goes out on it.
int onConnectionReady(void* context, char*, char*, int, int) {
    auto* state = static_cast<TransferState*>(context);
    if (!state->uncheckedConnection) return CURL_PREREQFUNC_OK;
    // Cleared before the check, so one check covers the connections opened up to now; a later new
    // socket sets it again.
    state->uncheckedConnection = false;
    try {
        (*state->connectionCheck)();
    } catch (...) {
        state->callbackError = std::current_exception();
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* state = static_cast<TransferState*>(context);
    // Bytes sent count as activity too, so a long upload does not time out while the server is
    // still silent.
    if (downloaded != state->lastDown || uploaded != state->lastUp) {
        state->lastDown = downloaded;
        state->lastUp = uploaded;
        state->lastActivity = SteadyClock::now();
    }
    // Returning non-zero makes libcurl abort the transfer. This catches a cancellation inside
    // multi_perform; stream's loop looks at the same flags between calls.
    if (state->transfer.clientCancelled || state->transfer.taskCancelled) {
        state->aborted = true;
        return 1;
    }
    return 0;
}

struct EasyHandle {
    CURL* handle = libcurl().easy_init();
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    ~EasyHandle() {
        // The handle goes before the lists, because libcurl keeps pointers to them and does not
        // copy them.
        if (handle) libcurl().easy_cleanup(handle);
        libcurl().slist_free_all(headers);
        libcurl().slist_free_all(resolve);
    }
};

}  // namespace

HttpClient::HttpClient(HttpSessionConfiguration configuration)
    : configuration_(std::move(configuration)), impl_(std::make_unique<Impl>()) {}

// Cancels the registered transfers and waits until their stream calls have removed them.
// Destroying the client from within one of its own handlers would therefore wait forever.
HttpClient::~HttpClient() {
    std::unique_lock lock(impl_->mutex);
    impl_->released = true;
    // The loop is repeated here rather than calling cancelAll, which would lock the mutex this
    // thread already holds.
    for (Transfer* transfer : impl_->active) {
        transfer->clientCancelled = true;
        transfer->wake();
    }
    // Waiting releases the mutex, which remove needs to empty the set.
    impl_->idle.wait(lock, [this] { return impl_->active.empty(); });
}

void HttpClient::cancelAll() { impl_->cancelAll(); }

HttpResponse HttpClient::send(const HttpRequest& request, std::size_t maxBodyBytes, std::size_t maxErrorBodyBytes) {
    HttpResponse response;
    std::string& body = response.body;
    bool successful = false;
    std::size_t limit = maxBodyBytes;
    bool tooLarge = false;
    auto onHead = [&](const HttpResponseHead& head) {
        successful = head.status >= 200 && head.status <= 299;
        // The handler runs before the first piece of body, so the limit is settled by the time
        // collect uses it.
        if (!successful) limit = std::min(maxBodyBytes, maxErrorBodyBytes);
    };
    // Never more than limit + 1 bytes are looked at: the one byte over is what tells a
    // body of exactly the limit from a longer one.
    std::function<bool(std::string_view)> collect = [&](std::string_view chunk) {
        // The body never grows past the limit, so the subtraction cannot wrap. With a limit of 10
        // and 8 bytes held, a piece of 5 exceeds the 2 left: an error answer takes 2 and is marked
        // truncated, a successful one is refused whole.
        if (chunk.size() > limit - body.size()) {
            if (successful) {
                tooLarge = true;
            } else {
                body.append(chunk.substr(0, limit - body.size()));
                response.bodyTruncated = true;
            }
            return false;
        }
        body.append(chunk);
        return true;
    };
    HttpResponseHead head = stream(request, onHead, collect);
    // Returning false counts as a wanted stop for stream, which then returns normally, so the
    // error has to be raised here.
    if (tooLarge) throw HttpError(HttpError::Kind::bodyTooLarge, "The response body is larger than allowed.");
    // Assigns the base part only, leaving the body and its truncation mark as collect filled them.
    static_cast<HttpResponseHead&>(response) = std::move(head);
    return response;
}

HttpResponseHead HttpClient::stream(const HttpRequest& request,
                                    const std::function<void(const HttpResponseHead&)>& onHead,
                                    const std::function<bool(std::string_view)>& onData) {
    // A task that is already cancelled ends here, before a handle is taken or made.
    task::checkCancellation();

    EasyHandle easy;
    // A session that reuses connections takes an idle multi handle with its open
    // connections, and gives it back after a transfer that succeeded.
    std::unique_ptr<MultiHandle> multiOwner;
    if (configuration_.reusesConnections) multiOwner = impl_->takeIdleHandle();
    if (!multiOwner) multiOwner = std::make_unique<MultiHandle>();
    MultiHandle& multi = *multiOwner;
    if (!easy.handle || !multi.handle) throw HttpError(HttpError::Kind::transfer, "The HTTP transfer could not start.");

    TransferState state;
    state.transfer.multi = multi.handle;
    state.onHead = &onHead;
    state.drainsAfterStop = configuration_.reusesConnections;
    // onBodyData calls its handler without a null check, so a caller that passes none gets one
    // that reads the body and drops it.
    std::function<bool(std::string_view)> discard = [](std::string_view) { return true; };
    state.onData = onData ? &onData : &discard;

    CURL* curl = easy.handle;
    libcurl().easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // several threads run transfers.
    libcurl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A redirect is returned as an ordinary 3xx answer; send treats it as unsuccessful and applies
    // the error body limit.
    libcurl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (configuration_.caBundlePath) libcurl().easy_setopt(curl, CURLOPT_CAINFO, configuration_.caBundlePath->c_str());
    // An empty proxy turns off every proxy, the environment's included.
    if (!configuration_.useSystemProxy) libcurl().easy_setopt(curl, CURLOPT_PROXY, "");
    libcurl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(configuration_.connectTimeout.count()));
    // Limits the whole transfer, however active it is, unlike the idle timeout that the loop below
    // keeps. Zero means no limit to libcurl.
    libcurl().easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(configuration_.resourceTimeout.count()));
    for (const std::string& entry : configuration_.resolveOverrides) {
        easy.resolve = libcurl().slist_append(easy.resolve, entry.c_str());
    }
    if (!request.pinnedAddresses.empty()) {
        auto pinned = pinnedResolveEntry(request.url, request.pinnedAddresses);
        if (!pinned) throw HttpError(HttpError::Kind::invalidURL, "The URL has no host to pin.");
        easy.resolve = libcurl().slist_append(easy.resolve, pinned->c_str());
    }
    if (easy.resolve) libcurl().easy_setopt(curl, CURLOPT_RESOLVE, easy.resolve);
    // Replaces the protocol list set above.
    if (request.httpsOnly) libcurl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // The body handler then receives decoded bytes, so the limits in send count the decoded size,
    // not the size on the wire.
    if (request.decodesContentEncoding) libcurl().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");

    bool hasContentType = false;
    for (const auto& [name, value] : request.headers) {
        if (equalsIgnoringCase(name, "Content-Type")) hasContentType = true;
        // libcurl reads "Name:" with nothing after it as an order to leave that header out;
        // "Name;" is its form for sending one with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        easy.headers = libcurl().slist_append(easy.headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body.
    easy.headers = libcurl().slist_append(easy.headers, "Expect:");
    bool hasBody = !request.body.empty() || (request.bodyFile && request.bodyFile->length > 0);
    // libcurl would otherwise add a form content type of its own to a posted body; the bare name
    // suppresses it.
    if (!hasContentType && hasBody) easy.headers = libcurl().slist_append(easy.headers, "Content-Type:");
    libcurl().easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers);

    const std::string& method = request.method;
    if (method == "HEAD") {
        // Naming the method alone would not do: libcurl would go on to wait for a body that a HEAD
        // answer does not have.
        libcurl().easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.bodyFile) {
        // A file body takes precedence over request.body. The pointer leads into the caller's
        // request, which has to stay unchanged until stream returns.
        state.bodyFile = &*request.bodyFile;
        libcurl().easy_setopt(curl, CURLOPT_POST, 1L);
        libcurl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyFile->length));
        libcurl().easy_setopt(curl, CURLOPT_READFUNCTION, onBodyFileRead);
        libcurl().easy_setopt(curl, CURLOPT_READDATA, &state);
        libcurl().easy_setopt(curl, CURLOPT_SEEKFUNCTION, onBodyFileSeek);
        libcurl().easy_setopt(curl, CURLOPT_SEEKDATA, &state);
        if (method != "POST") libcurl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "POST" || !request.body.empty()) {
        // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so
        // it too must outlive the transfer.
        libcurl().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        libcurl().easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        // Setting the post fields makes the request a POST, and this renames it: a PUT or even a
        // GET with a body keeps its own method.
        if (method != "POST") libcurl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        libcurl().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    libcurl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
    libcurl().easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    libcurl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBodyData);
    libcurl().easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // Progress reports are off by default; without this onProgress would never run.
    libcurl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    libcurl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    libcurl().easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (configuration_.connectionCheck) {
        state.connectionCheck = &configuration_.connectionCheck;
        libcurl().easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, onSocketOpened);
        libcurl().easy_setopt(curl, CURLOPT_SOCKOPTDATA, &state);
        libcurl().easy_setopt(curl, CURLOPT_PREREQFUNCTION, onConnectionReady);
        libcurl().easy_setopt(curl, CURLOPT_PREREQDATA, &state);
    }

    if (libcurl().multi_add_handle(multi.handle, curl) != CURLM_OK) {
        throw HttpError(HttpError::Kind::transfer, "The HTTP transfer could not start.");
    }
    // Registered only once libcurl has accepted the transfer. Nothing may throw between here and
    // the matching remove, or Impl would keep a pointer to a dead stack object and the destructor
    // would never finish waiting.
    impl_->add(&state.transfer);
    // If the stop was already requested, the callback runs right here. It is declared after state
    // and so destroyed before it, waiting out a callback that is still running on another thread.
    std::stop_callback onTaskStop(task::currentStopToken(), [&state] {
        state.transfer.taskCancelled = true;
        state.transfer.wake();
    });

    const std::chrono::milliseconds idleTimeout = request.timeout.value_or(configuration_.requestTimeout);
    bool idleTimedOut = false;
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (true) {
        int running = 0;
        CURLMcode code = libcurl().multi_perform(multi.handle, &running);
        if (code != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int remaining = 0;
        while (CURLMsg* message = libcurl().multi_info_read(multi.handle, &remaining)) {
            if (message->msg == CURLMSG_DONE) {
                // Copied at once, because the message belongs to the multi handle and is no longer
                // valid after the easy handle is removed.
                result = message->data.result;
                finished = true;
            }
        }
        if (finished || running == 0) break;
        if (state.transfer.clientCancelled || state.transfer.taskCancelled) break;
        const auto now = SteadyClock::now();
        // The caller has what it wanted; a body that does not end soon costs the connection.
        if (state.stoppedByCaller && now >= state.drainDeadline) break;
        auto idleFor = now - state.lastActivity;
        // While draining, the shorter drain deadline applies instead.
        if (idleFor >= idleTimeout && !state.stoppedByCaller) {
            idleTimedOut = true;
            break;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(idleTimeout - idleFor);
        if (state.stoppedByCaller)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(state.drainDeadline - now));
        // The cast above rounds down, so one millisecond is added to avoid waking just short of
        // the deadline. With 100 ms left this waits 101, with 60000 left it waits 250. A negative
        // rest, possible while draining, becomes 1.
        int waitMs = static_cast<int>(std::clamp<std::int64_t>(wait.count() + 1, 1, 250));
        // Returns early on socket activity or on a wake-up from another thread.
        libcurl().multi_poll(multi.handle, nullptr, 0, waitMs, nullptr);
    }
    libcurl().multi_remove_handle(multi.handle, curl);
    impl_->remove(&state.transfer);

    // The order of these checks matters: libcurl reports a failed callback only as a generic write
    // or abort error, so the recorded cause comes first. Cancellation also wins over a transfer
    // that had just finished.
    if (state.callbackError) std::rethrow_exception(state.callbackError);
    if (state.transfer.taskCancelled) throw CancellationError();
    if (state.transfer.clientCancelled) throw HttpError(HttpError::Kind::cancelled, "The HTTP transfer was cancelled.");
    if (idleTimedOut) throw HttpError(HttpError::Kind::timedOut, "The server sent nothing for too long.");
    if (state.bodyFileFailed) {
        throw HttpError(HttpError::Kind::bodyFileUnreadable, "The request body file ended early or could not be read.");
    }
    // Covers a transfer that stopped running without a completion message. It also keeps a drain
    // that was cut short from passing as a success in the reuse test below.
    if (!finished && result == CURLE_OK) result = CURLE_FAILED_INIT;
    // Whatever happens after the caller stopped (a drain cut short among it) is no failure.
    if (result != CURLE_OK && !state.stoppedByCaller) {
        HttpError::Kind kind = kindOf(result);
        // curl refuses an HTTP/0.9 answer as an unsupported protocol, but only after it
        // connected; before that the code means the URL.
        const char* peer = nullptr;
        libcurl().easy_getinfo(curl, CURLINFO_PRIMARY_IP, &peer);
        bool connected = peer != nullptr && *peer != '\0';
        if (result == CURLE_WEIRD_SERVER_REPLY || (result == CURLE_UNSUPPORTED_PROTOCOL && connected)) {
            kind = HttpError::Kind::notHttp;
        }
        throw HttpError(kind, libcurl().easy_strerror(result));
    }
    // libcurl writes a long through this pointer, so the variable must not be an int.
    long status = 0;
    libcurl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status > 0) state.head.status = static_cast<int>(status);
    // An answer without a body never reached onBodyData, so its head is delivered here. After a
    // stop by the caller it has been delivered already.
    if (!state.stoppedByCaller && !state.deliverHead() && state.callbackError)
        std::rethrow_exception(state.callbackError);
    // Only a transfer whose body was read to its end leaves its connection to the next
    // one, also when the caller stopped at its last piece; after any failure (a refused
    // check among them) or a stop before the end the handle goes, and its connections
    // are closed with it.
    if (configuration_.reusesConnections && finished && result == CURLE_OK) {
        // The easy handle goes first, since another thread may take the multi handle as soon as it
        // is parked. Leaving null behind keeps the destructor of easy from cleaning it up again.
        libcurl().easy_cleanup(std::exchange(easy.handle, nullptr));
        impl_->keepIdleHandle(std::move(multiOwner));
    }
    return state.head;
}

}  // namespace tessal
