#pragma once

// Which window of an application a preview shows, and at what size it is captured.

#include <optional>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal {

// A top-level window as the window manager lists it (_NET_CLIENT_LIST order).
struct PreviewWindow {
    unsigned long window = 0;   // the X window
    int processIdentifier = 0;  // _NET_WM_PID
    bool viewable = false;
    bool normalType = false;  // _NET_WM_WINDOW_TYPE_NORMAL (or no type)
    ScreenRect frame;         // root coordinates

    bool operator==(const PreviewWindow&) const = default;
};

struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

namespace PreviewWindowChoice {

// The application's viewable normal windows of positive size; the one within 2 pixels
// of the focused frame on every side, else the first. No value without candidates.
std::optional<PreviewWindow> choose(const std::vector<PreviewWindow>& windows, int processIdentifier,
                                    const std::optional<ScreenRect>& focusedFrame);

// The longer side at most 960, never enlarged, each side at least 1.
PixelSize captureSize(double width, double height);

// Whether a viewable window above `window` in `stacking` (bottom to top) overlaps it.
bool isCovered(unsigned long window, const std::vector<unsigned long>& stacking,
               const std::vector<PreviewWindow>& windows);

}  // namespace PreviewWindowChoice

}  // namespace tessal
