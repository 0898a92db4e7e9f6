#pragma once

// Whom the built-in engine may be: it is only used when every socket listening on its
// loopback port belongs to the current user or to the engine's service account
// ("ollama"); anything else on that port could read prompts or answer in the
// engine's place. Which account owns a socket is the operating system's answer
// (Platform/SocketOwner); this is the engine's policy over it.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/SocketOwner.h"

namespace tessal {

enum class OllamaListenerTrustResult {
    trusted,     // every listener on the port belongs to a trusted account
    untrusted,   // some listener belongs to another account, or ownership is unknown
    noListener,  // nothing listens on the port
};

class OllamaListenerTrust {
public:
    // The seam the client and the runtime manager call; tests replace it.
    using Check = std::function<OllamaListenerTrustResult(std::uint16_t port)>;

    // SocketOwner's listeners judged against the default trusted owners.
    static Check system();

    // Judges the listeners that reach the port; none (the tables could not be read)
    // is untrusted.
    static OllamaListenerTrustResult evaluate(const std::optional<std::vector<SocketListener>>& listeners,
                                              const std::vector<uid_t>& trustedOwners);

    // The current user and, when the account exists, "ollama".
    static std::vector<uid_t> defaultTrustedOwners();
};

}  // namespace tessal
