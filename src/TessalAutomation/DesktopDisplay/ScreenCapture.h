#pragma once

// Pictures from the X server: one window scaled to the size a preview needs, a window's
// own contents through XComposite (whatever covers it), and a rectangle of the root
// window (a display). The pointer is never part of the picture.

#include <cstdint>
#include <optional>

#include "Platform/ImageCodec.h"
#include "TessalAutomation/Desktop/PreviewWindowChoice.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal::ScreenCapture {

// The window's contents at `size`; nullopt when the server refused (the window went
// away or is not viewable) or its pixel format is not a true-colour one.
std::optional<DecodedImage> captureWindow(X11Display& display, std::uint32_t window, PixelSize size);
// The window's contents at its own size: redirected (automatic mode), its pixmap named
// and read, then unredirected. Nullopt without Composite or when the window is unmapped.
std::optional<DecodedImage> captureWindowContents(X11Display& display, std::uint32_t window);
// The root window's pixels in `area` (as drawn on screen, windows on top included).
std::optional<DecodedImage> captureArea(X11Display& display, const ScreenRect& area);

}  // namespace tessal::ScreenCapture
