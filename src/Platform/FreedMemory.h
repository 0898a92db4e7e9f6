#pragma once

// Hands the heap's free pages back to the system. The allocator keeps what large, short-lived
// work frees (a request's encoding, a save's copy, a recogniser's engine), in whichever
// thread's arena it was made, for as long as the process lives; call this on a worker once
// such work is done. It walks every arena, so it is not for the main thread.

namespace tessal::freed_memory {

void returnToSystem();

}  // namespace tessal::freed_memory
