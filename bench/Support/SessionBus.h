#pragma once

// Runs a benchmark on a session bus of its own when it has none: the keyring and the
// desktop settings would otherwise start one (dbus-launch) that outlives the benchmark.
// Call first thing in main; it returns only when a bus is there.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tessal::bench {

inline void runUnderSessionBus(int argc, char* argv[]) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    std::vector<char*> command{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), argv[0]};
    for (int index = 1; index < argc; ++index) command.push_back(argv[index]);
    command.push_back(nullptr);
    ::execvp(command[0], command.data());
    std::fprintf(stderr, "%s needs a session bus, or dbus-run-session to make one.\n", argv[0]);
    std::exit(2);
}

}  // namespace tessal::bench
