#pragma once

// The main thread's heap for the start: grown ahead of need in one step and backed by
// huge pages where the kernel offers them, so that the start's first touches of fresh
// heap (about ten megabytes, otherwise one page fault every 4 KiB, and faults are slow
// on virtual machines) cost a handful of faults. Called once, first thing in `main`;
// other threads' memory is left as it is.

#include <cstddef>

namespace tessal::start_heap {

// The application's reserve: about three times what its start touches.
inline constexpr std::size_t kApplicationReserve = std::size_t{32} << 20;

// Whether this build allocates with glibc's own allocator, whose heap `reserve` grows (a
// sanitizer's allocator has none).
bool hasSystemHeap();

// Grows the main heap by `bytes` (below 64 MiB) ahead of need and asks for huge pages
// over it. With glibc's allocator its limits are set where its sliding thresholds end,
// whatever else follows. False where no huge pages were asked for (a sanitizer's
// allocator, a heap that could not grow in place, a kernel without transparent huge
// pages); every allocation works the same either way. Once grown, a block from 2 MiB up is
// mapped on its own, so that freed it goes back to the system from whichever thread made it.
bool reserve(std::size_t bytes);

// The start is over: no huge page is made again over the reserve. The kernel's collapse of
// a range asked for huge pages fills its freed pages back in, so that whatever the heap
// handed back there after the start would come back resident. Main thread, once; nothing
// where `reserve` asked for no huge pages.
void endReserve();

}  // namespace tessal::start_heap
