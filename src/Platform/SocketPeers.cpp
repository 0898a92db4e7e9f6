/*
 * Tells whether the client end of a loopback TCP connection is held by one of a given set of
 * processes, and lists processes by group or by parent and executable. isHeldBy first finds the
 * client's socket, by netlink or else in /proc/net/tcp, then checks its owner, and last looks for
 * its inode among the processes' open descriptors. groupProcesses and childrenRunning both filter
 * one walk over /proc and return pid lists of the kind isHeldBy takes. Every answer is a snapshot,
 * since processes and sockets can come and go during a walk.
 */
#include "Platform/SocketPeers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/SafeFile.h"
#include "Platform/SocketDiagnostics.h"

namespace tessal::socket_peers {
namespace {

// What the kernel's socket table says of the client socket.
struct ClientSocket {
    uid_t owner = 0;
    // Kept as decimal text, because it is compared as part of a descriptor's link text.
    std::string inode;
};

using socket_diagnostics::fields;

// "0100007F:1F90" for 127.0.0.1:8080, as /proc/net/tcp prints an IPv4 end.
std::string tableEnd(const in_addr& address, int port) {
    char text[32];
    // The address is printed as the native integer over its network-order bytes, just as the
    // kernel does. Converting it with ntohl first would give 7F000001 on a little-endian machine
    // and match no row. The port, in contrast, must be in host order.
    std::snprintf(text, sizeof text, "%08X:%04X", address.s_addr, static_cast<unsigned>(port));
    return text;
}

// The kernel's socket diagnostics asked for the one socket by its ends: no walk of the
// connection table, which reading /proc/net/tcp would be. None when refused.
std::optional<ClientSocket> diagnoseClient(const sockaddr_in& peer, int port) {
    const FileDescriptor socket = socket_diagnostics::open();
    if (!socket) return std::nullopt;
    // Without NLM_F_DUMP the request names a single socket, so one receive is enough for the
    // answer.
    auto message = socket_diagnostics::tcpRequest(AF_INET, NLM_F_REQUEST);
    message.request.idiag_states = ~0u;
    // sin_port is already in network order and is copied as it is, while `port` is in host order
    // and needs htons.
    message.request.id.idiag_sport = peer.sin_port;
    message.request.id.idiag_dport = htons(static_cast<uint16_t>(port));
    message.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
    // No cookie is known beforehand; this value makes the kernel match on the ends alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!socket_diagnostics::send(socket, message)) return std::nullopt;
    alignas(nlmsghdr) char buffer[8192];
    ssize_t count = 0;
    do {
        count = ::recv(socket.get(), buffer, sizeof buffer, 0);
    } while (count < 0 && errno == EINTR);
    if (count < static_cast<ssize_t>(sizeof(nlmsghdr))) return std::nullopt;
    const auto* header = reinterpret_cast<const nlmsghdr*>(buffer);
    // A refusal arrives as a message of another type and ends here as none, which sends
    // clientSocket on to the table.
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)) ||
        header->nlmsg_len > static_cast<std::size_t>(count))
        return std::nullopt;
    const auto* diagnosis = reinterpret_cast<const inet_diag_msg*>(NLMSG_DATA(header));
    // The answer counts only if its local end is the address and port asked for.
    if (diagnosis->id.idiag_sport != peer.sin_port || diagnosis->id.idiag_src[0] != peer.sin_addr.s_addr)
        return std::nullopt;
    return ClientSocket{static_cast<uid_t>(diagnosis->idiag_uid), std::to_string(diagnosis->idiag_inode)};
}

std::optional<ClientSocket> clientSocket(const sockaddr_in& peer, int port) {
    if (auto found = diagnoseClient(peer, port)) return found;
    const auto table = socket_diagnostics::readProcFile("/proc/net/tcp");
    if (!table) return std::nullopt;
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    // The client's end: its own address and port, with the proxy's as the remote end.
    const std::string local = tableEnd(peer.sin_addr, ntohs(peer.sin_port));
    const std::string remote = tableEnd(loopback, port);
    // `start` rests on the newline before the next row, so the first find skips the column titles.
    // With newlines at 10 and 50 the row begins at 11 and has 50 - 10 - 1 = 39 characters. A last
    // row without a newline sets `start` to npos, which ends the loop.
    std::size_t start = table->find('\n');
    while (start != std::string::npos && start + 1 < table->size()) {
        const std::size_t end = table->find('\n', start + 1);
        const auto line =
            std::string_view(*table).substr(start + 1, (end == std::string::npos ? table->size() : end) - start - 1);
        start = end;
        const auto columns = fields(line);
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        if (columns.size() < 10 || columns[1] != local || columns[2] != remote) continue;
        unsigned long uid = 0;
        // An unreadable uid gives none; going on would leave 0, which is root's.
        if (std::from_chars(columns[7].data(), columns[7].data() + columns[7].size(), uid).ec != std::errc())
            return std::nullopt;
        return ClientSocket{static_cast<uid_t>(uid), std::string(columns[9])};
    }
    return std::nullopt;
}

// Looks for a descriptor of `pid` whose link text equals `link`. A process that has ended, or
// whose folder may not be opened, counts as not holding it.
bool holds(pid_t pid, const std::string& link) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return false;
    bool found = false;
    // Large enough for "socket:[" with a 20-digit inode and "]", 29 characters. A longer target is
    // cut at 64 and so cannot equal such a link. readlinkat adds no terminating zero, hence the
    // view with an explicit length.
    char target[64];
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_name[0] == '.') continue;
        const auto length = ::readlinkat(::dirfd(entries), entry->d_name, target, sizeof target);
        if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == link) {
            found = true;
            break;
        }
    }
    ::closedir(entries);
    return found;
}

// Each process's parent and group, from /proc/PID/stat (the fields after the name).
template <typename Visit>
void eachProcess(Visit visit) {
    DIR* entries = ::opendir("/proc");
    if (!entries) return;
    while (const dirent* entry = ::readdir(entries)) {
        pid_t pid = 0;
        const std::string_view name(entry->d_name);
        // Entries such as "self" or "net" do not begin with a number and are passed over.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc() || pid <= 0) continue;
        const auto stat = socket_diagnostics::readProcFile(("/proc/" + std::string(name) + "/stat").c_str());
        // The process may have ended since it was listed; the walk goes on with the next one.
        if (!stat) continue;
        // The name in parentheses may itself hold spaces and brackets, so the last one is the sure
        // end. From "42 (a) b) S 7 42" the rest is "S 7 42", which gives parent 7 and group 42.
        const auto close = stat->rfind(')');
        if (close == std::string::npos) continue;
        const auto rest = fields(std::string_view(*stat).substr(close + 1));
        // state ppid pgrp ...
        if (rest.size() < 3) continue;
        pid_t parent = 0, group = 0;
        std::from_chars(rest[1].data(), rest[1].data() + rest[1].size(), parent);
        std::from_chars(rest[2].data(), rest[2].data() + rest[2].size(), group);
        visit(pid, parent, group);
    }
    ::closedir(entries);
}

}  // namespace

bool isHeldBy(const sockaddr_in& peer, int port, const std::vector<pid_t>& processes) {
    const auto client = clientSocket(peer, port);
    // The owner is compared before any descriptor is read, so another account's socket is turned
    // down whatever the list holds. An empty list gives false too.
    if (!client || client->owner != ::geteuid()) return false;
    const std::string link = "socket:[" + client->inode + "]";
    for (const pid_t pid : processes)
        if (holds(pid, link)) return true;
    return false;
}

std::vector<pid_t> groupProcesses(pid_t group) {
    std::vector<pid_t> found;
    eachProcess([&](pid_t pid, pid_t, pid_t processGroup) {
        if (processGroup == group) found.push_back(pid);
    });
    return found;
}

std::vector<pid_t> childrenRunning(std::string_view executable) {
    const pid_t self = ::getpid();
    std::vector<pid_t> found;
    eachProcess([&](pid_t pid, pid_t parent, pid_t) {
        // Direct children only; a grandchild has another parent and is left out.
        if (parent != self) return;
        char target[4096];
        const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
        const auto length = ::readlink(exe.c_str(), target, sizeof target);
        if (length <= 0) return;
        const std::string_view path(target, static_cast<std::size_t>(length));
        // Compares the last path component, so `executable` must be a bare name: "/usr/bin/tool"
        // has its last slash at 8, and the text from 9 is "tool". Without a slash, npos + 1 wraps
        // to 0 and the whole text is compared.
        if (path.substr(path.rfind('/') + 1) == executable) found.push_back(pid);
    });
    return found;
}

}  // namespace tessal::socket_peers
