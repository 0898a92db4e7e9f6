#pragma once

// One extension connection of TessalChromeHost: it owns the session's mailbox folder,
// takes the extension's messages and gathers what to send it from the mailbox.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"

namespace tessal {

class TessalChromeNativeHostConnection {
public:
    static constexpr std::size_t maximumPending = 32;

    // Creates the session folder `id` and its subfolders under `root` and locks it for
    // the life of this object. Writes no session.json yet.
    TessalChromeNativeHostConnection(const TessalChromeBridgeDirectory& root, const Uuid& id, std::string extensionID,
                                     std::shared_ptr<Clock> clock);

    // Handles one message of the extension: the hello, a heartbeat or a response.
    void accept(std::string_view payload);

    // The payloads to send the extension now: cancel signals, then new requests in name order.
    std::vector<std::string> outgoing();

    const Uuid& id() const { return id_; }
    bool greeted() const { return greeted_; }

private:
    void heartbeat();
    double nowMilliseconds() const;

    TessalChromeBridgeMailbox mailbox_;
    Uuid id_;
    std::string extensionID_;
    std::shared_ptr<Clock> clock_;
    bool greeted_ = false;
    // Forwarded and waiting for an answer, by expiry (milliseconds since 1970).
    std::map<Uuid, double> pending_;
    // Forwarded and not yet expired: never forwarded again.
    std::map<Uuid, double> dispatched_;
};

}  // namespace tessal
