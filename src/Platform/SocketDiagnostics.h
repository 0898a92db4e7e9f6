// What the socket readers share: the kernel's socket diagnostics (NETLINK_SOCK_DIAG),
// one TCP request sent whole, and the /proc tables they fall back on. Internal to
// Platform; SocketOwner and SocketPeers read the answers, each its own way.
#pragma once

#include <linux/inet_diag.h>
#include <linux/netlink.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SafeFile.h"

namespace tessal::socket_diagnostics {

// One request for TCP sockets of `family`, its header filled in for `flags`.
struct Request {
    nlmsghdr header;
    inet_diag_req_v2 request;
};
Request tcpRequest(int family, unsigned short flags);

// A diagnostics socket, invalid where the kernel refuses one.
FileDescriptor open();

// Sends `request` to the kernel; false unless it went whole.
bool send(const FileDescriptor& socket, const Request& request);

// A /proc file in full (a socket table, a process's stat); none when it cannot be opened
// or read, or grows past any desktop's socket table.
std::optional<std::string> readProcFile(const char* path);

// The fields of one line of such a file, split at spaces and tabs.
std::vector<std::string_view> fields(std::string_view line);

}  // namespace tessal::socket_diagnostics
