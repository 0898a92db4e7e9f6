#pragma once

// The page reader's only way out: an HTTP CONNECT proxy on an ephemeral loopback port,
// running on workers of its own. It tunnels to port 443 only, resolves the host itself,
// refuses any address that is not public, and connects to the very address it checked,
// so neither a page's scripts nor DNS rebinding can reach loopback or private services.
// It serves only the reader's own browser: a client socket held by any other process
// (another account's, or one of this account's) is closed at once.

#include <sys/types.h>

#include <atomic>
#include <memory>

#include "TessalApp/Browser/TessalLoopbackProxy.h"
#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {

class TessalReaderProxy {
public:
    // `resolution` decides names and admitted addresses (the system's and the public
    // test in the application). Throws SafeFileError when no port can be bound.
    explicit TessalReaderProxy(TessalWebHostResolution resolution = TessalWebHostResolution::system());

    int port() const { return listener_->port(); }
    // The process group of the browser the reader started (its processes all run in it);
    // until it is set, and for every other process, the proxy serves nobody.
    void serveGroup(pid_t group) { group_ = group; }
    // How many tunnels were refused (for tests and the log).
    int refusals() const { return refusals_.load(); }
    // How many clients were closed for not being the reader's browser.
    int strangers() const { return listener_->strangers(); }

private:
    void serve(int client);

    TessalWebHostResolution resolution_;
    std::atomic<int> refusals_{0};
    std::atomic<pid_t> group_{-1};
    // Last: its workers stop before the rest goes.
    std::unique_ptr<TessalLoopbackProxy> listener_;
};

}  // namespace tessal
