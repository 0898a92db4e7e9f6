#pragma once

// The loopback listener behind the application's checking proxies (the page reader's and
// the website tabs'): an ephemeral port on 127.0.0.1 whose clients are served on workers of
// its own, at most 64 at a time, each only after the peer check admits the process that
// connected. The protocol is the owner's; the socket helpers are shared by both.

#include <netinet/in.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tessal {

class TessalLoopbackProxy {
public:
    // Serves one client on its worker; the proxy closes `client` after it returns.
    using Serve = std::function<void(int client)>;
    // Whether the process behind a client that connected from `peer` may use the proxy;
    // a refused client is closed before a byte is read.
    using PeerCheck = std::function<bool(const sockaddr_in& peer, int port)>;

    // Throws SafeFileError when no port can be bound.
    TessalLoopbackProxy(Serve serve, PeerCheck admits);
    ~TessalLoopbackProxy();
    TessalLoopbackProxy(const TessalLoopbackProxy&) = delete;
    TessalLoopbackProxy& operator=(const TessalLoopbackProxy&) = delete;

    int port() const { return port_; }
    // How many clients the peer check turned away.
    int strangers() const { return strangers_.load(); }

    // Writes all of `bytes` unless the peer goes.
    static void sendAll(int fd, std::string_view bytes);
    // Exactly `count` bytes, waiting at most 10 s for each read; empty when they never came.
    static std::string receive(int fd, std::size_t count);
    // A connected stream socket to the numeric `address`, or -1.
    static int connectTo(const std::string& address, int port);
    // Copies both ways until either side closes.
    static void splice(int a, int b);

private:
    struct Tunnel {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        int client = -1;
    };

    void acceptLoop();

    Serve serve_;
    PeerCheck admits_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> strangers_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<Tunnel> tunnels_;
    std::thread acceptor_;
};

}  // namespace tessal
