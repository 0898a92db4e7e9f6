#include "support/ReadsAfterExit.h"

#include <cstdlib>
#include <thread>

namespace tessal::test {
namespace {

// Set only in the child that exits through exitAndReadAgain; kept in a plain pointer, which
// exit does not destroy.
std::function<bool()>* pendingRead = nullptr;

// A finalizer of the program itself: it runs after exit has called every destructor that the
// statics registered, whenever they were made. The read runs on a thread of its own, as a
// worker's would: exit has already destroyed the main thread's thread-local objects.
[[gnu::destructor]] void readAfterStatics() {
    if (!pendingRead) return;
    bool right = false;
    std::thread([&right] { right = (*pendingRead)(); }).join();
    if (!right) std::_Exit(3);
}

}  // namespace

void exitAndReadAgain(std::function<bool()> read) {
    if (!read()) std::_Exit(2);
    pendingRead = new std::function<bool()>(std::move(read));
    std::exit(0);
}

}  // namespace tessal::test
