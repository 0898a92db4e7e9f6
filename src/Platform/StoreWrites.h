#pragma once

// The small stores' file writes (the settings, the sidebar, the notifications' read marks
// and the like) on one thread of their own, in the order they were asked for, so that the
// thread that made a change never waits for a disk: an fsync behind a large write elsewhere
// can take tens of milliseconds. A write reads the state it writes when it runs, so a burst
// of changes costs one write of the latest state and those after it find nothing new. The
// chat history has writers of its own (TessalApp's TessalHistoryWriter).

#include <functional>

namespace tessal::store_writes {

// Runs `write` on the writer thread after every write submitted before it. What it throws
// is logged; a store reports its own failures from inside `write`.
void submit(std::function<void()> write);

// Calls `then` on the writer thread once every write submitted before this call has ended
// (at once there when none is pending): the quit ends the process only after it.
void afterPending(std::function<void()> then);

// Whether no write is queued or running.
bool idle();

// Waits until every write submitted before this call has ended. For a store that reads its
// file again, and tests; never on a thread that must not wait. On the writer thread itself
// it returns at once.
void waitForPending();

}  // namespace tessal::store_writes
