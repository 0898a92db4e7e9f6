#pragma once

// Whom a listening socket on a loopback port belongs to. The built-in engine is
// only used when the process listening on its port runs as the current user or as
// the engine's service account; anything else on that port could read prompts or
// answer in the engine's place.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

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

    // The check over /proc/net/tcp and /proc/net/tcp6 with the current user and the
    // "ollama" service account as the trusted owners.
    static Check system();

    // Reads the two tables (text in the kernel's format) and judges the LISTEN rows
    // whose local address reaches 127.0.0.1:port (127.0.0.1, 0.0.0.0, ::, and
    // ::ffff:127.0.0.1).
    static OllamaListenerTrustResult evaluate(std::string_view procNetTcp,
                                              std::string_view procNetTcp6,
                                              std::uint16_t port,
                                              const std::vector<uid_t>& trustedOwners);

    // The current user and, when the account exists, "ollama".
    static std::vector<uid_t> defaultTrustedOwners();
};

}  // namespace tessal
