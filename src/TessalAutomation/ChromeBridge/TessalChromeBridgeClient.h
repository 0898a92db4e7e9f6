#pragma once

// The application's side of the Chrome bridge: it lists the Chrome sessions that are
// connected now and carries out one request in a session through the mailbox, waiting for
// the answer until the request expires. Callable from any thread.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeResponse.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"

namespace tessal {

class TessalChromeBridgeClient {
public:
    static constexpr std::size_t maximumInFlight = 32;
    static constexpr std::chrono::milliseconds pollInterval{100};

    // No root means the mailbox under the user's home folder. Touches no file.
    explicit TessalChromeBridgeClient(std::optional<std::filesystem::path> root = std::nullopt,
                                      std::shared_ptr<Clock> clock = Clock::system());

    // The live sessions, newest first (equal times in listing order). Folders that dead
    // hosts left behind are removed first. Throws TessalChromeBridgeError or the JSON
    // reader's DecodingError.
    std::vector<TessalChromeBridgeSession> sessions();

    // Carries out `request` in `session` and returns the extension's answer, failed or
    // not. A request identifier is carried out at most once until it expires. Waits in
    // steps of 100 ms and ends with CancellationError when the calling task's stop token
    // is stopped; a wait that ends without an answer leaves a cancellation for the host.
    TessalChromeBridgeResponse send(const TessalChromeBridgeRequest& request, const Uuid& session);

private:
    std::filesystem::path root_;
    std::shared_ptr<Clock> clock_;
    std::mutex mutex_;
    std::set<Uuid> inFlight_;
    std::map<Uuid, double> attempted_;  // expiry in milliseconds since 1970
};

}  // namespace tessal
