#pragma once

// Who is behind a client of a loopback proxy: the client socket's account and inode from
// the kernel's socket table, and the processes that hold that socket open. Lets the
// checking proxies serve only the engine they were started for, never another account's
// or another program's connection relayed through this process.

#include <netinet/in.h>
#include <sys/types.h>

#include <vector>

namespace tessal::proxy_peers {

// Whether the socket that connected from `peer` to the loopback `port` is this account's
// and open in one of `processes`. False when the kernel's tables cannot tell.
bool isHeldBy(const sockaddr_in& peer, int port, const std::vector<pid_t>& processes);

// The processes whose group is `group`.
std::vector<pid_t> groupProcesses(pid_t group);

// This process and its children that are the web engine's helper processes.
std::vector<pid_t> engineProcesses();

}  // namespace tessal::proxy_peers
