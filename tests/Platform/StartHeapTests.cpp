#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Platform/StartHeap.h"

namespace tessal {
namespace {

bool kernelOffersHugePages() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(file, modes);
    return file.good() && modes.find("[never]") == std::string::npos;
}

// The flags of the heap mapping that holds `address`, as /proc/self/smaps gives them.
std::string heapFlagsAt(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2) {
            inside = from <= where && where < to && line.find("[heap]") != std::string::npos;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(StartHeap, ReservesTheHeapAheadAndAsksForHugePages) {
    if (!start_heap::hasSystemHeap()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap to reserve";
    if (!kernelOffersHugePages()) GTEST_SKIP() << "this kernel offers no transparent huge pages";
    char* const before = static_cast<char*>(sbrk(0));
    ASSERT_TRUE(start_heap::reserve(std::size_t{8} << 20));
    char* const after = static_cast<char*>(sbrk(0));
    EXPECT_GE(after - before, std::ptrdiff_t{8} << 20);

    // The reserve is asked to be huge pages, and the next blocks come from the heap, a
    // megabyte block among them (the limits stand where glibc's sliding ones end). The
    // flags are read at the reserve itself: earlier tests in this process leave free room
    // lower in the heap, where such a block may land first.
    EXPECT_NE(heapFlagsAt(after - (512 << 10)).find(" hg"), std::string::npos);
    void* block = std::malloc(std::size_t{1} << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(static_cast<char*>(block), before - (std::ptrdiff_t{64} << 20));
    EXPECT_LT(static_cast<char*>(block), after);
    std::free(block);
    // Freeing leaves the reserve in place.
    EXPECT_EQ(static_cast<char*>(sbrk(0)), after);
}

// Once the start is over no huge page is made again over the reserve, so that the kernel's
// collapse does not fill back in what the heap hands back there.
TEST(StartHeap, TheStartsEndAsksForNoMoreHugePages) {
    if (!start_heap::hasSystemHeap()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap to reserve";
    if (!kernelOffersHugePages()) GTEST_SKIP() << "this kernel offers no transparent huge pages";
    ASSERT_TRUE(start_heap::reserve(std::size_t{8} << 20));
    char* const after = static_cast<char*>(sbrk(0));
    ASSERT_NE(heapFlagsAt(after - (512 << 10)).find(" hg"), std::string::npos);
    start_heap::endReserve();
    const std::string flags = heapFlagsAt(after - (512 << 10));
    EXPECT_EQ(flags.find(" hg"), std::string::npos) << flags;
    EXPECT_NE(flags.find(" nh"), std::string::npos) << flags;
    // A second end changes nothing.
    start_heap::endReserve();
    EXPECT_EQ(heapFlagsAt(after - (512 << 10)), flags);
}

TEST(StartHeap, AsksForNothingOutsideItsRange) {
    EXPECT_FALSE(start_heap::reserve(0));
    EXPECT_FALSE(start_heap::reserve(std::size_t{64} << 20));
}

// A large block that a worker makes after the reserve (a history's encoding, say) is mapped
// on its own instead of growing the worker's heap, so that freed it goes back to the system.
TEST(StartHeap, AWorkersLargeBlockIsMappedOnItsOwnOnceReserved) {
    if (!start_heap::hasSystemHeap()) GTEST_SKIP() << "the sanitizer's allocator keeps no heap to reserve";
    start_heap::reserve(std::size_t{4} << 20);
    std::size_t header = 0;
    std::thread([&header] {
        // Held in a volatile, so that the compiler keeps the block and its header as they are.
        void* volatile block = std::malloc(std::size_t{24} << 20);
        if (!block) return;
        header = static_cast<const volatile std::size_t*>(block)[-1];
        std::free(block);
    }).join();
    // glibc's chunk header before the block: its second bit marks a block mapped on its own.
    ASSERT_NE(header, 0u);
    EXPECT_NE(header & 2, 0u);
}

}  // namespace
}  // namespace tessal
