/*
 * Compares the owners of the sockets listening on a loopback port with a list of accepted user
 * IDs. The check that system returns looks up both the listeners and the accounts again on each
 * call, so it keeps no state.
 */
#include "TessalModelData/Ollama/OllamaListenerTrust.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace tessal {

OllamaListenerTrustResult OllamaListenerTrust::evaluate(const std::optional<std::vector<SocketListener>>& listeners,
                                                        const std::vector<uid_t>& trustedOwners) {
    if (!listeners) return OllamaListenerTrustResult::untrusted;
    if (listeners->empty()) return OllamaListenerTrustResult::noListener;
    for (const auto& listener : *listeners) {
        // A single listener with an unknown or unlisted owner decides the result, whatever the
        // others are.
        if (!listener.owner ||
            std::find(trustedOwners.begin(), trustedOwners.end(), *listener.owner) == trustedOwners.end()) {
            return OllamaListenerTrustResult::untrusted;
        }
    }
    return OllamaListenerTrustResult::trusted;
}

std::vector<uid_t> OllamaListenerTrust::defaultTrustedOwners() {
    std::vector<uid_t> owners{getuid()};
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwnam_r also returns 0 for a name that does not exist and then leaves found null, so both
    // tests are needed.
    if (getpwnam_r("ollama", &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        owners.push_back(found->pw_uid);
    }
    return owners;
}

OllamaListenerTrust::Check OllamaListenerTrust::system() {
    return [](std::uint16_t port) { return evaluate(SocketOwner::loopbackListeners(port), defaultTrustedOwners()); };
}

}  // namespace tessal
