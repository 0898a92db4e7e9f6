#pragma once

// The page reader's only way out: an HTTP CONNECT proxy on an ephemeral loopback port,
// running on workers of its own. It tunnels to port 443 only, resolves the host itself,
// refuses any address that is not public, and connects to the very address it checked,
// so neither a page's scripts nor DNS rebinding can reach loopback or private services.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {

class TessalReaderProxy {
public:
    // `resolution` decides names and admitted addresses (the system's and the public
    // test in the application). Throws SafeFileError when no port can be bound.
    explicit TessalReaderProxy(TessalWebHostResolution resolution = TessalWebHostResolution::system());
    ~TessalReaderProxy();
    TessalReaderProxy(const TessalReaderProxy&) = delete;
    TessalReaderProxy& operator=(const TessalReaderProxy&) = delete;

    int port() const { return port_; }
    // How many tunnels were refused (for tests and the log).
    int refusals() const { return refusals_.load(); }

private:
    struct Tunnel {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        int client = -1;
    };

    void acceptLoop();
    void serve(int client);

    TessalWebHostResolution resolution_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> refusals_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Tunnel> tunnels_;
    std::thread acceptor_;
};

}  // namespace tessal
