#pragma once

// Hands the heaps' free pages back to the system, their tops included. The allocator keeps what large, short-lived
// work frees (a request's encoding, a save's copy, a recogniser's engine), in whichever
// thread's arena it was made, for as long as the process lives; call this on a worker once
// such work is done. It walks every arena, so it is not for the main thread.

#include <functional>

namespace tessal::freed_memory {

// `freeing` frees the work's memory here, so that what it frees at the top of another
// thread's heap (a block that thread made) goes back too.
void returnToSystem(const std::function<void()>& freeing = {});

// Hands back the top of this thread's own heap alone, what its work freed last, without a
// walk of the heaps: cheap enough for the end of every worker's job.
void returnThreadHeapTop();

}  // namespace tessal::freed_memory
