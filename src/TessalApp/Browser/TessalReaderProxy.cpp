#include "TessalApp/Browser/TessalReaderProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Error.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::size_t kHeaderLimit = 8'192;
constexpr int kMaximumTunnels = 64;
constexpr int kHandshakeMilliseconds = 10'000;

void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The request head, up to the blank line; empty when it never came.
std::string readHead(int fd) {
    std::string head;
    char byte = 0;
    while (head.size() < kHeaderLimit) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kHandshakeMilliseconds) <= 0) return {};
        if (::recv(fd, &byte, 1, 0) != 1) return {};
        head += byte;
        if (head.ends_with("\r\n\r\n")) return head;
    }
    return {};
}

int connectTo(const std::string& address, int port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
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

// Copies both ways until either side closes.
void splice(int a, int b) {
    char buffer[16'384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    while (::poll(fds, 2, -1) > 0) {
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const auto count = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
            if (count <= 0) return;
            sendAll(fds[1 - side].fd, std::string_view(buffer, static_cast<std::size_t>(count)));
        }
    }
}

}  // namespace

TessalReaderProxy::TessalReaderProxy(TessalWebHostResolution resolution) : resolution_(std::move(resolution)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw SafeFileError("socket", errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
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

TessalReaderProxy::~TessalReaderProxy() {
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
        tunnel.thread.join();
        ::close(tunnel.client);
    }
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TessalReaderProxy::acceptLoop() {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(mutex_);
        std::erase_if(tunnels_, [](Tunnel& tunnel) {
            if (!*tunnel.done) return false;
            tunnel.thread.join();
            ::close(tunnel.client);
            return true;
        });
        if (tunnels_.size() >= kMaximumTunnels) {
            ::close(client);
            continue;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        tunnels_.push_back({std::thread([this, client, done] {
                                serve(client);
                                *done = true;
                            }),
                            done, client});
    }
}

void TessalReaderProxy::serve(int client) {
    const auto refuse = [&] {
        ++refusals_;
        sendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::shutdown(client, SHUT_RDWR);
    };
    // The tunnel's owner closes `client` after this returns.
    // Only "CONNECT host:443 HTTP/1.x": plain requests and other ports never leave.
    const std::string head = readHead(client);
    const auto lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd == std::string::npos ? 0 : lineEnd);
    const auto parts = text::split(line, " ");
    if (parts.size() != 3 || parts[0] != "CONNECT" || !parts[1].ends_with(":443")) return refuse();
    std::string host = parts[1].substr(0, parts[1].size() - 4);
    if (host.empty() || host.front() == '[') return refuse();
    std::vector<std::string> addresses;
    try {
        addresses = TessalWebHostValidator::validate(text::lowercased(host), resolution_);
    } catch (...) {
        return refuse();
    }
    int upstream = -1;
    for (const auto& address : addresses)
        if ((upstream = connectTo(address, 443)) >= 0) break;
    if (upstream < 0) return refuse();
    sendAll(client, "HTTP/1.1 200 Connection Established\r\n\r\n");
    // Ends when either side closes, or when the proxy shuts the client side down.
    splice(client, upstream);
    ::close(upstream);
    ::shutdown(client, SHUT_RDWR);
}

}  // namespace tessal
