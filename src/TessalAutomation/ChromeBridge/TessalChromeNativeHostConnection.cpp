#include "TessalAutomation/ChromeBridge/TessalChromeNativeHostConnection.h"

#include <algorithm>

#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeResponse.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSignal.h"

namespace tessal {
namespace {

using Kind = TessalChromeBridgeError::Kind;

[[noreturn]] void failConnection(Kind kind) { throw TessalChromeBridgeError(kind); }

Uuid identifierOf(const std::string& name) {
    auto id = TessalChromeBridgeMailbox::identifierOfFileName(name);
    if (!id) failConnection(Kind::invalidPath);
    return *id;
}

std::string cancelSignal(const Uuid& id) {
    TessalChromeBridgeSignal signal;
    signal.type = "cancel";
    signal.id = id;
    return TessalChromeBridgePolicy::encode(signal);
}

}  // namespace

TessalChromeNativeHostConnection::TessalChromeNativeHostConnection(const TessalChromeBridgeDirectory& root,
                                                                   const Uuid& id, std::string extensionID,
                                                                   std::shared_ptr<Clock> clock)
    : mailbox_(root, id, true), id_(id), extensionID_(std::move(extensionID)), clock_(std::move(clock)) {
    mailbox_.lock();
}

double TessalChromeNativeHostConnection::nowMilliseconds() const { return clock_->now().unixSeconds() * 1000; }

void TessalChromeNativeHostConnection::heartbeat() {
    TessalChromeBridgeSession session{id_, extensionID_, clock_->now()};
    mailbox_.session.write(std::string(TessalChromeBridgeMailbox::sessionFileName),
                           TessalChromeBridgePolicy::encode(session), true);
}

void TessalChromeNativeHostConnection::accept(std::string_view payload) {
    const auto signal = TessalChromeBridgePolicy::decode<TessalChromeBridgeSignal>(payload);
    if (signal.version != 1) failConnection(Kind::invalidMessage);
    if (signal.type) {
        if (signal.id) failConnection(Kind::invalidMessage);
        if (*signal.type == "hello" && !greeted_) {
            greeted_ = true;
            heartbeat();
        } else if (*signal.type == "heartbeat" && greeted_) {
            heartbeat();
        } else {
            failConnection(Kind::invalidMessage);
        }
        return;
    }
    if (!greeted_) failConnection(Kind::invalidMessage);
    const auto response = TessalChromeBridgePolicy::decode<TessalChromeBridgeResponse>(payload);
    response.validate();
    auto entry = pending_.find(response.id);
    if (entry == pending_.end()) return;  // never forwarded, answered, cancelled or expired
    const double expiresAt = entry->second;
    pending_.erase(entry);
    if (!(expiresAt > nowMilliseconds())) return;
    const std::string name = TessalChromeBridgeMailbox::fileName(response.id);
    if (mailbox_.cancellations.read(name)) {
        mailbox_.cancellations.removeFile(name);
        return;
    }
    mailbox_.responses.write(name, payload, false);
    heartbeat();
}

std::vector<std::string> TessalChromeNativeHostConnection::outgoing() {
    std::vector<std::string> payloads;
    if (!greeted_) return payloads;
    const double now = nowMilliseconds();
    std::erase_if(dispatched_, [&](const auto& entry) { return !(entry.second > now); });

    for (const std::string& name : mailbox_.cancellations.names()) {
        const Uuid id = identifierOf(name);
        mailbox_.requests.removeFile(name);
        mailbox_.responses.removeFile(name);
        if (pending_.erase(id) > 0) payloads.push_back(cancelSignal(id));
        mailbox_.cancellations.removeFile(name);
    }

    for (auto entry = pending_.begin(); entry != pending_.end();) {
        if (entry->second > now) {
            ++entry;
            continue;
        }
        payloads.push_back(cancelSignal(entry->first));
        entry = pending_.erase(entry);
    }

    auto names = mailbox_.requests.names();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const Uuid id = identifierOf(name);
        if (pending_.size() >= maximumPending) break;
        auto data = mailbox_.requests.read(name);
        if (!data) continue;
        const auto request = TessalChromeBridgePolicy::decode<TessalChromeBridgeRequest>(*data);
        if (request.id != id) failConnection(Kind::invalidMessage);
        if (!(request.expiresAt > now)) {
            mailbox_.requests.removeFile(name);
            continue;
        }
        request.validate(clock_->now());
        if (dispatched_.contains(id)) failConnection(Kind::invalidMessage);
        mailbox_.requests.removeFile(name);
        if (mailbox_.cancellations.read(name)) continue;  // the next pass clears the cancellation
        pending_[id] = request.expiresAt;
        dispatched_[id] = request.expiresAt;
        payloads.push_back(std::move(*data));
    }
    return payloads;
}

}  // namespace tessal
