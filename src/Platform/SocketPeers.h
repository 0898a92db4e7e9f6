#pragma once

// Who is behind a client of a loopback listener: the client socket's account and inode
// from the kernel's socket table, and the processes that hold that socket open, so that a
// local service can serve only the processes it was started for.
// For listeners and their owners see SocketOwner.h.

#include <netinet/in.h>
#include <sys/types.h>

#include <string_view>
#include <vector>

namespace tessal::socket_peers {

// Whether the socket that connected from `peer` to the loopback `port` is this account's
// and open in one of `processes`. False when the kernel's tables cannot tell.
bool isHeldBy(const sockaddr_in& peer, int port, const std::vector<pid_t>& processes);

// The processes whose group is `group`.
std::vector<pid_t> groupProcesses(pid_t group);

// The children of this process whose executable file is named `executable`.
std::vector<pid_t> childrenRunning(std::string_view executable);

}  // namespace tessal::socket_peers
