#pragma once

// A measuring aid for the start-up benchmark, off unless the environment names a file in
// TESSAL_FIRST_FRAME_PROBE: when the window first puts a frame on screen, writes
// "<CLOCK_MONOTONIC nanoseconds> <software|opengl>\n" (how it was drawn) to that file
// once, so that a harness that noted the same clock before starting the process can tell
// the time from exec to the first frame. For main-thread stalls use TessalStallProbe.

class QQuickWindow;

namespace tessal::first_frame_probe {

// Watches `window` when the environment asks for it; otherwise does nothing.
void watchFromEnvironment(QQuickWindow* window);

}  // namespace tessal::first_frame_probe
