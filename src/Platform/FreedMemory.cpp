#include "Platform/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>

#include <cstdlib>
#include <mutex>

#include "Platform/Immortal.h"
#endif

namespace tessal::freed_memory {
namespace {

#if defined(__GLIBC__)
// The trim limit the start sets (StartHeap): glibc's ceiling for its sliding one.
constexpr int kUsualTrimLimit = 64 << 20;
// A block large enough that freeing it has glibc look at its heap's top.
constexpr std::size_t kTopProbe = 256 << 10;

// One hand-back at a time: each sets the trim limit around its own frees, and the first
// call may be the one that sets glibc's allocator up, which is not safe on two threads at
// once. Never destroyed, as a worker may still hand back while the process exits.
std::mutex& handingBack() {
    static auto& mutex = immortal<std::mutex>();
    return mutex;
}
#endif

#if defined(__GLIBC__)
// glibc's trim hands back the free pages inside every heap, and the top of the main one,
// but not the top of a thread's own heap, which holds what was freed last there: a free
// that reaches a heap's top gives it back when the top exceeds the trim limit, so for
// the frees here (the work's, then a probe's in this thread's heap) the limit is nothing.
// Other threads' frees meanwhile give back their tops too.
void freeWithoutTrimLimit(const std::function<void()>& freeing) {
    mallopt(M_TRIM_THRESHOLD, 0);
    if (freeing) freeing();
    if (auto* volatile probe = static_cast<char*>(std::malloc(kTopProbe))) {
        probe[0] = 0;
        std::free(probe);
    }
    mallopt(M_TRIM_THRESHOLD, kUsualTrimLimit);
}
#endif

}  // namespace

void returnToSystem(const std::function<void()>& freeing) {
#if defined(__GLIBC__)
    std::lock_guard lock(handingBack());
    freeWithoutTrimLimit(freeing);
    malloc_trim(0);
#else
    if (freeing) freeing();
#endif
}

void returnThreadHeapTop() {
#if defined(__GLIBC__)
    std::lock_guard lock(handingBack());
    freeWithoutTrimLimit({});
#endif
}

}  // namespace tessal::freed_memory
