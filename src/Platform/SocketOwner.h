#pragma once

// Which accounts own the TCP sockets listening on a loopback port, asked of the kernel's
// socket diagnostics (netlink), or read from its socket tables (/proc/net/tcp and
// /proc/net/tcp6) where those are refused. A local peer found on a port is only as
// trustworthy as the account that owns its socket.
// For starting the peer itself use Subprocess.h.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessal {

// One listening socket from which 127.0.0.1:port is reachable.
struct SocketListener {
    std::uint64_t inode = 0;     // the socket's inode, which names it across both tables
    std::optional<uid_t> owner;  // the account owning that inode; none when unreadable
    bool operator==(const SocketListener&) const = default;
};

class SocketOwner {
public:
    // The listeners on 127.0.0.1, 0.0.0.0, :: and ::ffff:127.0.0.1 at `port`, each
    // socket once. None when neither the diagnostics nor the IPv4 table answer, so that
    // nobody's ownership can be shown; IPv6 that does not answer counts as empty.
    static std::optional<std::vector<SocketListener>> loopbackListeners(std::uint16_t port);

    // The same over the two tables' text, in the kernel's format.
    static std::vector<SocketListener> loopbackListeners(std::string_view procNetTcp, std::string_view procNetTcp6,
                                                         std::uint16_t port);
};

}  // namespace tessal
