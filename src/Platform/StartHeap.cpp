#include "Platform/StartHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tessal::start_heap {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif
#else
constexpr bool kSanitizerAllocator = false;
#endif

// glibc's own limits: the ceilings that its sliding thresholds reach (a block from
// 32 MiB up is mapped on its own; the heap's top is given back beyond twice that), and
// its default top pad.
constexpr int kMappedFrom = 32 << 20;
constexpr int kTrimFrom = 2 * kMappedFrom;
constexpr int kDefaultTopPad = 128 << 10;
// The size from which a block is mapped on its own once the reserve is made.
constexpr int kMappedOnceReserved = 2 << 20;

// The range given huge pages, until the start's end.
std::uintptr_t reservedFrom = 0;
std::uintptr_t reservedTo = 0;

std::uintptr_t pageDown(std::uintptr_t address) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return address & ~(page - 1);
}

}  // namespace

bool hasSystemHeap() { return !kSanitizerAllocator; }

bool reserve(std::size_t bytes) {
    if (kSanitizerAllocator || bytes == 0 || bytes >= static_cast<std::size_t>(kTrimFrom)) return false;
    // Setting any of glibc's limits stops its thresholds from sliding, so both are set
    // where they would slide to. The reserve then stays until more than twice the first
    // limit lies free at the heap's top.
    if (mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 0 || mallopt(M_TRIM_THRESHOLD, kTrimFrom) == 0) return false;
    // A block that the heap's top cannot hold grows the heap by the block and the pad, in
    // one piece; freed, it leaves the pad at the top.
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0) return false;
    const auto top = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
    const std::uintptr_t before = top();
    void* probe = nullptr;
    for (std::size_t megabytes = 1; megabytes <= 16 && top() == before; ++megabytes) {
        std::free(probe);
        probe = std::malloc(megabytes << 20);
    }
    const auto from = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    // Grown: from now on a large block is mapped on its own and goes back to the system when
    // freed. Made in a worker's heap (a history's encoding, a request's body), it would grow
    // that heap, whose top glibc's trim leaves resident.
    mallopt(M_MMAP_THRESHOLD, kMappedOnceReserved);
    const std::uintptr_t end = top();
    // Not grown in place (a heap that had to move elsewhere): nothing to ask for.
    if (end == before || from == 0 || from >= end) return false;
    const std::uintptr_t start = pageDown(from);
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return false;
    reservedFrom = start;
    reservedTo = end;
    return true;
}

void endReserve() {
    if (reservedFrom == reservedTo) return;
    // The huge pages made stay until a trim hands back part of one, which splits it; the
    // kernel then never fills the freed part back in to make a huge page again.
    (void)madvise(reinterpret_cast<void*>(reservedFrom), reservedTo - reservedFrom, MADV_NOHUGEPAGE);
    reservedFrom = reservedTo = 0;
}

}  // namespace tessal::start_heap
