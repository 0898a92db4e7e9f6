/*
 * Opens a pidfd for a process number and polls it to learn whether that process has ended.
 */
#include "TessalAutomation/DesktopDisplay/ProcessHandle.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessal {

std::shared_ptr<ProcessHandle> ProcessHandle::open(int processIdentifier) {
    if (processIdentifier <= 0) {
        return nullptr;
    }
    int descriptor = static_cast<int>(syscall(SYS_pidfd_open, processIdentifier, 0));
    if (descriptor < 0) {
        return nullptr;
    }
    return std::make_shared<ProcessHandle>(processIdentifier, FileDescriptor(descriptor));
}

// A pidfd turns readable when its process has ended.
bool ProcessHandle::isTerminated() const {
    pollfd entry{descriptor_.get(), POLLIN, 0};
    // The timeout of 0 makes this an immediate check; a poll error, -1, counts as terminated too.
    int ready = ::poll(&entry, 1, 0);
    return ready != 0;
}

}  // namespace tessal
