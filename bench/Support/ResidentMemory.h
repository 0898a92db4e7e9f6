// The process's resident memory, as the memory benchmarks report it.
#pragma once

#include <fstream>
#include <string>

namespace tessal::bench {

// The process's resident memory in MiB, from the kernel's own count.
inline double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

}  // namespace tessal::bench
