// The kernel's socket diagnostics (NETLINK_SOCK_DIAG) as the socket readers ask them:
// one TCP request sent whole. Internal to Platform; SocketOwner and SocketPeers read
// the answers, each its own way.
#pragma once

#include <linux/inet_diag.h>
#include <linux/netlink.h>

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

}  // namespace tessal::socket_diagnostics
