#pragma once

// The website tabs' only way out: a SOCKS5 proxy on an ephemeral loopback port that the
// web engine sends every connection through (http, https, ws, wss and their upgrades,
// and the engine's own preconnections). It resolves each host itself, checks every
// address, and connects to the checked address: a public one always, a loopback,
// private, link-local or unspecified one only for a host and port TessalWebTabGrants
// granted. It serves only this process's web engine.

#include <sys/socket.h>

#include <atomic>
#include <memory>

#include "TessalApp/Browser/TessalLoopbackProxy.h"
#include "TessalApp/Browser/TessalWebTabGrants.h"
#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {

class TessalWebTabProxy {
public:
    // Whether a client that connected from `peer` to `port` may use the proxy.
    using PeerCheck = TessalLoopbackProxy::PeerCheck;

    // `resolution` resolves names and tells public addresses; `admits` tells the engine's
    // connections from others' (this process's engine when none is given). Throws
    // SafeFileError when no port can be bound.
    explicit TessalWebTabProxy(std::shared_ptr<TessalWebTabGrants> grants,
                               TessalWebHostResolution resolution = TessalWebHostResolution::system(),
                               PeerCheck admits = {});

    int port() const { return listener_->port(); }
    const std::shared_ptr<TessalWebTabGrants>& grants() const { return grants_; }
    // How many connections were refused (for tests and the log).
    int refusals() const { return refusals_.load(); }
    int strangers() const { return listener_->strangers(); }

private:
    void serve(int client);

    std::shared_ptr<TessalWebTabGrants> grants_;
    TessalWebHostResolution resolution_;
    std::atomic<int> refusals_{0};
    // Last: its workers stop before the rest goes.
    std::unique_ptr<TessalLoopbackProxy> listener_;
};

}  // namespace tessal
