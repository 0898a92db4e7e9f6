#pragma once

// The process's resident memory, and a heap's worth of freed small blocks, for the tests
// that check what freed memory goes back to the system.

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace tessal::test {

inline long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The heap limits the application's start sets: with the trim limit at glibc's ceiling,
// glibc's own trim leaves a freed heap top resident. In a process of the test's own.
inline void setTheApplicationsHeapLimits() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// Fills `bytes` of the calling thread's heap in small blocks, touched so they are resident,
// and frees them from the last, so that what is freed lies at the heap's top.
inline void fillAndFreeSmallBlocks(long bytes) {
    std::vector<char*> blocks;
    for (long made = 0; made < bytes; made += 4096) {
        blocks.push_back(static_cast<char*>(std::malloc(4000)));
        std::memset(blocks.back(), 1, 4000);
    }
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
    std::vector<char*>().swap(blocks);
}

}  // namespace tessal::test
