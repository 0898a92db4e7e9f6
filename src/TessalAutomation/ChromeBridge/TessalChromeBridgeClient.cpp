/*
 * Exchanges messages with a browser host through files in a shared mailbox folder. Sending
 * reserves the request's id, checks that the session is live, writes the request file and then
 * polls for a response file of the same name until a reply, expiry, cancellation or loss of the
 * session ends the wait. The mutex guards only the two id tables and is not held during file
 * access or sleep, so several threads can wait at once. Every path after the reservation must
 * release it, or the in-flight limit would fill up.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"

#include <algorithm>
#include <string_view>

#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDiagnostics.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"

namespace tessal {
namespace {

using Kind = TessalChromeBridgeError::Kind;

[[noreturn]] void fail(Kind kind) { throw TessalChromeBridgeError(kind); }

// A failed status check counts as present, so sessions() goes on to open the root instead of
// reporting an empty list.
bool somethingAt(const std::filesystem::path& path) {
    try {
        return safe_file::linkStatus(path).has_value();
    } catch (const SafeFileError&) {
        return true;
    }
}

}  // namespace

TessalChromeBridgeClient::TessalChromeBridgeClient(std::optional<std::filesystem::path> root,
                                                   std::shared_ptr<Clock> clock)
    : root_(root ? std::move(*root) : TessalChromeBridgePaths::mailboxRoot(TessalChromeBridgePaths::home())),
      clock_(std::move(clock)) {}

std::vector<TessalChromeBridgeSession> TessalChromeBridgeClient::sessions() {
    if (!somethingAt(root_)) return {};
    auto root = TessalChromeBridgeDirectory::open(root_, false, true);
    TessalChromeBridgeMailbox::removeAbandoned(root, clock_->now());
    std::vector<TessalChromeBridgeSession> live;
    for (const std::string& name : root.names()) {
        auto id = Uuid::parse(name);
        // The name must match the id's own text exactly; another spelling that still parses is
        // skipped, so one id cannot be listed under two folders.
        if (!id || id->text() != name) continue;
        TessalChromeBridgeDirectory::validateName(name);
        auto folder = root.child(name, false);
        auto data = folder.read(std::string(TessalChromeBridgeMailbox::sessionFileName));
        if (!data) continue;  // its host has not been greeted yet
        auto session = TessalChromeBridgePolicy::decode<TessalChromeBridgeSession>(*data);
        // The record must carry the id of the folder it lies in, so a record copied from another
        // session is not listed.
        if (session.id == *id && session.isLive(clock_->now())) live.push_back(std::move(session));
    }
    // Latest update first; equal times keep the order in which the folder listed them.
    std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    return live;
}

TessalChromeBridgeResponse TessalChromeBridgeClient::send(const TessalChromeBridgeRequest& request,
                                                          const Uuid& session) {
    const std::stop_token stop = task::currentStopToken();
    if (stop.stop_requested()) throw CancellationError();
    request.validate(clock_->now());
    {
        // Reserved here in one step, so that two threads sending the same record cannot
        // both pass; given back below when the request is never written.
        std::lock_guard lock(mutex_);
        const double now = clock_->now().unixSeconds() * 1000;
        // Times are in milliseconds. An id is forgotten once its expiry is reached: with expiresAt
        // 5000 it is kept at 4999 and dropped at 5000.
        std::erase_if(attempted_, [&](const auto& entry) { return !(entry.second > now); });
        if (inFlight_.size() >= maximumInFlight || attempted_.contains(request.id)) fail(Kind::unavailable);
        inFlight_.insert(request.id);
        attempted_[request.id] = request.expiresAt;
    }
    // Frees the in-flight place in either case. Passing true also forgets the attempt, so the same
    // record may be sent again; passing false keeps the id refused until it expires.
    auto release = [&](bool forget) {
        std::lock_guard lock(mutex_);
        inFlight_.erase(request.id);
        if (forget) attempted_.erase(request.id);
    };

    // Optionals, so that both can be built inside the try block and still be used after it.
    std::optional<TessalChromeBridgeDirectory> root;
    std::optional<TessalChromeBridgeMailbox> mailbox;
    try {
        auto live = sessions();
        if (std::none_of(live.begin(), live.end(), [&](const auto& candidate) { return candidate.id == session; })) {
            fail(Kind::unavailable);
        }
        root.emplace(TessalChromeBridgeDirectory::open(root_, false, true));
        mailbox.emplace(*root, session, false);
    } catch (...) {
        release(true);
        throw;
    }

    const std::string name = TessalChromeBridgeMailbox::fileName(request.id);
    try {
        mailbox->requests.write(name, TessalChromeBridgePolicy::encode(request), false);
    } catch (...) {
        // Once a write has been tried the id stays recorded, even though the write threw, so the
        // same request is not delivered twice.
        release(false);
        throw;
    }

    try {
        while (true) {
            if (stop.stop_requested()) throw CancellationError();
            // Looked for before the expiry check, so a reply that arrived during the last sleep is
            // still taken even if the deadline has passed meanwhile.
            if (auto data = mailbox->responses.read(name)) {
                auto response = TessalChromeBridgePolicy::decode<TessalChromeBridgeResponse>(*data);
                response.validate();
                if (response.id != request.id) fail(Kind::invalidMessage);
                if (stop.stop_requested()) throw CancellationError();
                mailbox->responses.removeFile(name);
                mailbox->requests.removeFile(name);
                release(false);
                return response;
            }
            if (!(clock_->now().unixSeconds() * 1000 < request.expiresAt)) fail(Kind::timeout);
            // Read again on every turn, so a session that ends or goes stale stops the wait at
            // once instead of at the request's expiry.
            auto record = mailbox->session.read(std::string(TessalChromeBridgeMailbox::sessionFileName));
            if (!record) fail(Kind::unavailable);
            auto current = TessalChromeBridgePolicy::decode<TessalChromeBridgeSession>(*record);
            if (current.id != session || !current.isLive(clock_->now())) fail(Kind::unavailable);
            if (!clock_->sleepFor(pollInterval, stop)) throw CancellationError();
        }
    } catch (...) {
        // Has its own handler so that a failing cleanup is only reported to standard error; the
        // throw below then still passes on the original failure, and the reservation is released
        // either way.
        try {
            mailbox->cancel(request.id);
        } catch (...) {
            chrome_bridge::writeStandardError("Tessal Chrome bridge: request cancellation cleanup failed.\n");
        }
        release(false);
        throw;
    }
}

}  // namespace tessal
