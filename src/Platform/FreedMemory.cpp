#include "Platform/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tessal::freed_memory {

void returnToSystem() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace tessal::freed_memory
