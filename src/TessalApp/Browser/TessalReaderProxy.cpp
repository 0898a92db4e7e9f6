/*
 * Serves one CONNECT request for each admitted client: it reads the head, has the host validated
 * and resolved, connects to one of the addresses and copies bytes until a side closes. A failure
 * at any step before the tunnel stands ends in the same counted 403 answer.
 */
#include "TessalApp/Browser/TessalReaderProxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/SocketPeers.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::size_t kHeaderLimit = 8'192;
constexpr int kHandshakeMilliseconds = 10'000;

// The request head, up to the blank line; empty when it never came.
std::string readHead(int fd) {
    std::string head;
    char byte = 0;
    while (head.size() < kHeaderLimit) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kHandshakeMilliseconds) <= 0) return {};
        // Read singly so that nothing past the blank line is consumed; later bytes belong to the
        // tunnel, and splice must still find them in the socket.
        if (::recv(fd, &byte, 1, 0) != 1) return {};
        head += byte;
        if (head.ends_with("\r\n\r\n")) return head;
    }
    return {};
}

}  // namespace

TessalReaderProxy::TessalReaderProxy(TessalWebHostResolution resolution)
    : resolution_(std::move(resolution)),
      listener_(std::make_unique<TessalLoopbackProxy>(
          [this](int client) { serve(client); },
          [this](const sockaddr_in& peer, int port) {
              // The group's processes are listed anew for each client, so those the browser starts
              // later are admitted too.
              const pid_t group = group_.load();
              return group > 0 && socket_peers::isHeldBy(peer, port, socket_peers::groupProcesses(group));
          })) {}

void TessalReaderProxy::serve(int client) {
    using Proxy = TessalLoopbackProxy;
    const auto refuse = [&] {
        ++refusals_;
        Proxy::sendAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::shutdown(client, SHUT_RDWR);
    };
    // Only "CONNECT host:443 HTTP/1.x": plain requests and other ports never leave.
    const std::string head = readHead(client);
    const auto lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd == std::string::npos ? 0 : lineEnd);
    const auto parts = text::split(line, " ");
    if (parts.size() != 3 || parts[0] != "CONNECT" || !parts[1].ends_with(":443")) return refuse();
    // Cuts off ":443": "abc:443" has 7 characters, and the first 3 remain. Bracketed IPv6 literals
    // are refused below.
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
        if ((upstream = Proxy::connectTo(address, 443)) >= 0) break;
    if (upstream < 0) return refuse();
    // Sent only once the upstream connection stands, because the client takes everything after
    // this head as tunnel data.
    Proxy::sendAll(client, "HTTP/1.1 200 Connection Established\r\n\r\n");
    // Ends when either side closes, or when the proxy shuts the client side down.
    Proxy::splice(client, upstream);
    ::close(upstream);
    ::shutdown(client, SHUT_RDWR);
}

}  // namespace tessal
