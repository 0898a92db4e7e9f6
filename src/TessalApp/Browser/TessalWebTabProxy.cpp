/*
 * Speaks the server side of SOCKS5 for the web engine and decides for each request whether a
 * connection is made. The loopback listener hands an admitted client to serve(), which reads the
 * handshake, resolves the host, asks the shared grants about the result, and then connects and
 * relays bytes. The grants also learn from that question whether a host was found on public or
 * local addresses, so it must come before the connection.
 */
#include "TessalApp/Browser/TessalWebTabProxy.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>

#include "Platform/SocketPeers.h"

namespace tessal {
namespace {

// SOCKS5 (RFC 1928): no authentication, CONNECT only.
constexpr char kVersion = 5;
constexpr char kNoAuthentication = 0;
constexpr char kConnect = 1;
constexpr char kIPv4 = 1;
constexpr char kDomain = 3;
constexpr char kIPv6 = 4;
constexpr char kSucceeded = 0;
constexpr char kNotAllowed = 2;
constexpr char kHostUnreachable = 4;
constexpr char kCommandNotSupported = 7;

// The bound address and port are sent as IPv4 zeros, which gives a fixed reply of ten bytes for
// success and refusal alike.
void reply(int client, char status) {
    const char answer[10] = {kVersion, status, 0, kIPv4, 0, 0, 0, 0, 0, 0};
    TessalLoopbackProxy::sendAll(client, std::string_view(answer, sizeof answer));
}

}  // namespace

// The listener is declared last and so built last: grants_ and resolution_ are ready before a
// client can reach serve().
TessalWebTabProxy::TessalWebTabProxy(std::shared_ptr<TessalWebTabGrants> grants, TessalWebHostResolution resolution,
                                     PeerCheck admits)
    : grants_(std::move(grants)),
      resolution_(std::move(resolution)),
      listener_(std::make_unique<TessalLoopbackProxy>(
          [this](int client) { serve(client); },
          admits ? std::move(admits) : PeerCheck([](const sockaddr_in& peer, int port) {
              // The engine's network service runs in this process; its helper processes,
              // this process's children, are looked for only when this one does not hold it.
              return socket_peers::isHeldBy(peer, port, {::getpid()}) ||
                     socket_peers::isHeldBy(peer, port, socket_peers::childrenRunning("QtWebEngineProcess"));
          }))) {}

void TessalWebTabProxy::serve(int client) {
    using Proxy = TessalLoopbackProxy;
    // Counts and answers a refusal in one place. A handshake that breaks off returns without it
    // and is not counted.
    const auto refuse = [&](char status) {
        ++refusals_;
        reply(client, status);
        ::shutdown(client, SHUT_RDWR);
    };
    const std::string greeting = Proxy::receive(client, 2);
    if (greeting.size() != 2 || greeting[0] != kVersion) return;
    // The count is one byte, read as unsigned so that 128 to 255 don't turn negative.
    const std::string methods = Proxy::receive(client, static_cast<unsigned char>(greeting[1]));
    if (methods.find(kNoAuthentication) == std::string::npos) {
        Proxy::sendAll(client, std::string{kVersion, static_cast<char>(0xFF)});
        return;
    }
    Proxy::sendAll(client, std::string{kVersion, kNoAuthentication});
    const std::string head = Proxy::receive(client, 4);
    if (head.size() != 4 || head[0] != kVersion) return;
    if (head[1] != kConnect) return refuse(kCommandNotSupported);
    std::string host;
    if (head[3] == kDomain) {
        const std::string length = Proxy::receive(client, 1);
        if (length.empty()) return;
        host = Proxy::receive(client, static_cast<unsigned char>(length[0]));
    } else if (head[3] == kIPv4 || head[3] == kIPv6) {
        const bool v4 = head[3] == kIPv4;
        const std::string bytes = Proxy::receive(client, v4 ? 4 : 16);
        char text[INET6_ADDRSTRLEN] = {};
        if (bytes.empty() || !::inet_ntop(v4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text)) return;
        // A literal address goes on as text and passes the same checks as a resolved name.
        host = text;
    } else {
        return refuse(kNotAllowed);
    }
    const std::string portBytes = Proxy::receive(client, 2);
    if (host.empty() || portBytes.size() != 2) return;
    // The port comes high byte first: 0x01 0xBB gives 256 + 187 = 443.
    const int port = (static_cast<unsigned char>(portBytes[0]) << 8) | static_cast<unsigned char>(portBytes[1]);
    if (port == 0) return refuse(kNotAllowed);
    // Normalised before the comparison below, so "LOCALHOST." is also recognised as localhost.
    const std::string name = TessalWebTabGrants::key(host);
    std::vector<std::string> addresses;
    try {
        // As the engine itself answers them, never a resolver.
        if (name == "localhost" || name.ends_with(".localhost"))
            addresses = {"127.0.0.1", "::1"};
        else
            addresses = resolution_.resolve(name);
    } catch (...) {
        return refuse(kHostUnreachable);
    }
    // Must come before any_of, which is false for an empty list and would make a host without
    // addresses count as public.
    if (addresses.empty()) return refuse(kHostUnreachable);
    // Every answer is judged, and the connection goes to one of those judged.
    const bool local = std::any_of(addresses.begin(), addresses.end(),
                                   [&](const std::string& address) { return !resolution_.isAllowed(address); });
    if (!grants_->admitsConnection(name, port, local)) return refuse(kNotAllowed);
    int upstream = -1;
    for (const auto& address : addresses)
        if ((upstream = Proxy::connectTo(address, port)) >= 0) break;
    if (upstream < 0) return refuse(kHostUnreachable);
    // Sent once the upstream is connected, because the client treats what follows this reply as
    // the host's own bytes.
    reply(client, kSucceeded);
    Proxy::splice(client, upstream);
    ::close(upstream);
    ::shutdown(client, SHUT_RDWR);
}

}  // namespace tessal
