/*
 * One acceptor thread takes connections, puts each through the peer check and starts a worker that
 * runs the owner's serve callback. tunnels_ keeps each worker with its client descriptor and a
 * done flag; finished entries are joined and closed when a later client is admitted, or by the
 * destructor. The callback must leave the client open, since a closed number could be reused by
 * another socket while its entry still names it.
 */
#include "TessalApp/Browser/TessalLoopbackProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/SafeFile.h"

namespace tessal {
namespace {

constexpr int kMaximumTunnels = 64;
constexpr int kReadMilliseconds = 10'000;

}  // namespace

void TessalLoopbackProxy::sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a vanished peer fail here instead of raising SIGPIPE, which
        // by default ends the process.
        const auto written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string TessalLoopbackProxy::receive(int fd, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
        pollfd ready{fd, POLLIN, 0};
        // The limit applies to each wait and not to the whole count: four bytes that arrive
        // singly, 9 s apart, are still received.
        if (::poll(&ready, 1, kReadMilliseconds) <= 0) return {};
        const auto read = ::recv(fd, bytes.data() + have, count - have, 0);
        if (read <= 0) return {};
        have += static_cast<std::size_t>(read);
    }
    return bytes;
}

int TessalLoopbackProxy::connectTo(const std::string& address, int port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    // inet_pton takes numeric forms only, so a host name ends in -1 and is never looked up here.
    // The form that parses also sets the family that socket() uses below.
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in6);
    } else {
        return -1;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void TessalLoopbackProxy::splice(int a, int b) {
    char buffer[16'384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    while (::poll(fds, 2, -1) > 0) {
        for (int side = 0; side < 2; ++side) {
            // A hang-up or error also leads to recv, which hands over bytes still waiting before
            // it reports the end.
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const auto count = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
            // The end of one direction ends both. The descriptors stay open for the caller to
            // close.
            if (count <= 0) return;
            sendAll(fds[1 - side].fd, std::string_view(buffer, static_cast<std::size_t>(count)));
        }
    }
}

TessalLoopbackProxy::TessalLoopbackProxy(Serve serve, PeerCheck admits)
    : serve_(std::move(serve)), admits_(std::move(admits)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw SafeFileError("socket", errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the zeroed address is 0, which asks the kernel for a free one; getsockname then
    // writes the chosen port back into address.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved first, because close may overwrite errno.
        const int code = errno;
        ::close(listener_);
        throw SafeFileError("bind", code);
    }
    port_ = ntohs(address.sin_port);
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        const int code = errno;
        ::close(listener_);
        throw SafeFileError("pipe", code);
    }
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TessalLoopbackProxy::~TessalLoopbackProxy() {
    // The flag alone would not end the acceptor, which polls without a time limit; the byte in the
    // wake pipe does. Once it is joined, no tunnel can be added behind the swap below.
    stopping_ = true;
    const char byte = 0;
    [[maybe_unused]] auto ignored = ::write(wake_[1], &byte, 1);
    acceptor_.join();
    std::vector<Tunnel> tunnels;
    {
        std::lock_guard lock(mutex_);
        tunnels.swap(tunnels_);
        // Wakes every tunnel still copying; each closes its own descriptors.
        for (auto& tunnel : tunnels)
            if (!*tunnel.done) ::shutdown(tunnel.client, SHUT_RDWR);
    }
    for (auto& tunnel : tunnels) {
        // The descriptor is closed only after the join, as the worker may use it until then.
        tunnel.thread.join();
        ::close(tunnel.client);
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TessalLoopbackProxy::acceptLoop() {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int client = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Before a tunnel is spent on it: another account's process, or one of this
        // account's that is not the engine, never holds one.
        if (peer.sin_family != AF_INET || !admits_(peer, port_)) {
            ++strangers_;
            ::close(client);
            continue;
        }
        std::lock_guard lock(mutex_);
        // Finished tunnels are cleared before the count, so only running ones use up the limit.
        // Their join is short, since done is set as the worker's last step.
        std::erase_if(tunnels_, [](Tunnel& tunnel) {
            if (!*tunnel.done) return false;
            tunnel.thread.join();
            ::close(tunnel.client);
            return true;
        });
        // With 64 tunnels still running, the new client is closed without an answer.
        if (tunnels_.size() >= kMaximumTunnels) {
            ::close(client);
            continue;
        }
        // Shared, because the entry moves when the vector grows or is erased from, so the worker
        // could not keep a pointer into it.
        auto done = std::make_shared<std::atomic<bool>>(false);
        tunnels_.push_back({std::thread([this, client, done] {
                                serve_(client);
                                *done = true;
                            }),
                            done, client});
    }
}

}  // namespace tessal
