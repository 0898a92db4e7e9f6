#include "Platform/SocketOwner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>

#include "Platform/SafeFile.h"
#include "Platform/SocketDiagnostics.h"

namespace tessal {
namespace {

// Local addresses (as the kernel prints them) from which 127.0.0.1 is reachable.
constexpr std::string_view kLoopbackV4 = "0100007F";
constexpr std::string_view kAnyV4 = "00000000";
constexpr std::string_view kAnyV6 = "00000000000000000000000000000000";
constexpr std::string_view kMappedLoopbackV6 = "0000000000000000FFFF00000100007F";
constexpr std::string_view kListenState = "0A";

using socket_diagnostics::fields;

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

template <typename Number>
std::optional<Number> number(std::string_view text, int base) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Each socket once: a dual-stack listener appears in the IPv6 table alone, and any socket
// at most once a table.
void add(std::vector<SocketListener>& listeners, SocketListener listener) {
    bool seen =
        listener.inode != 0 && std::any_of(listeners.begin(), listeners.end(),
                                           [&](const SocketListener& other) { return other.inode == listener.inode; });
    if (!seen) listeners.push_back(listener);
}

void scan(std::string_view table, bool v6, std::uint16_t port, std::vector<SocketListener>& listeners) {
    std::size_t lineStart = 0;
    bool header = true;
    while (lineStart < table.size()) {
        std::size_t lineEnd = table.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = table.size();
        std::string_view line = table.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (header) {  // column titles
            header = false;
            continue;
        }
        auto columns = fields(line);
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (columns.size() < 10) continue;
        std::string_view local = columns[1];
        auto colon = local.rfind(':');
        if (colon == std::string_view::npos) continue;
        std::string_view address = local.substr(0, colon);
        if (number<unsigned>(local.substr(colon + 1), 16) != port) continue;
        if (!equalsIgnoringASCIICase(columns[3], kListenState)) continue;
        bool reachable =
            v6 ? (equalsIgnoringASCIICase(address, kAnyV6) || equalsIgnoringASCIICase(address, kMappedLoopbackV6))
               : (equalsIgnoringASCIICase(address, kLoopbackV4) || equalsIgnoringASCIICase(address, kAnyV4));
        if (!reachable) continue;
        SocketListener listener;
        listener.inode = number<std::uint64_t>(columns[9], 10).value_or(0);
        if (auto uid = number<unsigned long>(columns[7], 10)) listener.owner = static_cast<uid_t>(*uid);
        add(listeners, listener);
    }
}

// Whether a socket bound to `address` (network order, as socket diagnostics give it) is
// reached from 127.0.0.1: the same four addresses as in the tables.
bool reachesLoopback(int family, const __be32 (&address)[4]) {
    if (family == AF_INET) return address[0] == htonl(INADDR_LOOPBACK) || address[0] == 0;
    const bool any = address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
    const bool mappedLoopback =
        address[0] == 0 && address[1] == 0 && address[2] == htonl(0xFFFF) && address[3] == htonl(INADDR_LOOPBACK);
    return any || mappedLoopback;
}

// The listening TCP sockets of one family at `port`, from the kernel's socket
// diagnostics: asked for listeners alone, the kernel walks only its table of them, where
// reading /proc/net/tcp walks every bucket of the table of connections, milliseconds on a
// machine whose table is large. False, and nothing added, when the kernel refuses or the
// answer breaks off.
bool diagnoseListeners(int family, std::uint16_t port, std::vector<SocketListener>& listeners) {
    const FileDescriptor socket = socket_diagnostics::open();
    if (!socket) return false;
    auto message = socket_diagnostics::tcpRequest(family, NLM_F_REQUEST | NLM_F_DUMP);
    constexpr unsigned kListen = 10;  // TCP_LISTEN in the kernel's state numbering
    message.request.idiag_states = 1u << kListen;
    if (!socket_diagnostics::send(socket, message)) return false;
    std::vector<SocketListener> found;
    alignas(nlmsghdr) char buffer[32768];
    while (true) {
        const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        const auto total = static_cast<std::size_t>(count);
        for (std::size_t offset = 0; offset + sizeof(nlmsghdr) <= total;) {
            const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + offset);
            if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > total - offset) return false;
            offset += NLMSG_ALIGN(header->nlmsg_len);
            if (header->nlmsg_type == NLMSG_DONE) {
                for (const auto& listener : found) add(listeners, listener);
                return true;
            }
            if (header->nlmsg_type == NLMSG_ERROR) return false;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* diagnosis = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (diagnosis->idiag_state != kListen || ntohs(diagnosis->id.idiag_sport) != port ||
                !reachesLoopback(family, diagnosis->id.idiag_src))
                continue;
            found.push_back({diagnosis->idiag_inode, static_cast<uid_t>(diagnosis->idiag_uid)});
        }
    }
}

}  // namespace

std::vector<SocketListener> SocketOwner::loopbackListeners(std::string_view procNetTcp, std::string_view procNetTcp6,
                                                           std::uint16_t port) {
    std::vector<SocketListener> listeners;
    scan(procNetTcp, false, port, listeners);
    scan(procNetTcp6, true, port, listeners);
    return listeners;
}

std::optional<std::vector<SocketListener>> SocketOwner::loopbackListeners(std::uint16_t port) {
    std::vector<SocketListener> listeners;
    if (diagnoseListeners(AF_INET, port, listeners)) {
        // As with the tables, IPv6 that cannot be asked counts as none: a failed ask adds
        // nothing.
        diagnoseListeners(AF_INET6, port, listeners);
        return listeners;
    }
    auto tcp = socket_diagnostics::readProcFile("/proc/net/tcp");
    if (!tcp) return std::nullopt;
    auto tcp6 = socket_diagnostics::readProcFile("/proc/net/tcp6");
    return loopbackListeners(*tcp, tcp6.value_or(std::string()), port);
}

}  // namespace tessal
