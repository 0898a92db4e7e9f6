#pragma once

// Reads that run once the process's exit has destroyed every static object, where a detached
// worker that outlives `main` may still read: a read of a destroyed static either fails under
// the sanitizers or reads wrong. For a death test's child (threadsafe style), which ends
// through it.

#include <functional>

namespace tessal::test {

// Runs `read`, which makes the statics it reads and tells whether it read right, then exits
// and runs `read` again, on a thread of its own, after the exit has run the statics'
// destructors. The child ends with status 0 when both reads were right, 2 when the first was
// wrong and 3 when only the second was.
[[noreturn]] void exitAndReadAgain(std::function<bool()> read);

}  // namespace tessal::test
