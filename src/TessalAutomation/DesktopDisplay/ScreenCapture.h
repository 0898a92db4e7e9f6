#pragma once

// One window's pixels from the X server, scaled down to the size a preview needs.
// The pointer is not part of the picture.

#include <cstdint>
#include <optional>

#include "Platform/ImageCodec.h"
#include "TessalAutomation/Desktop/PreviewWindowChoice.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal::ScreenCapture {

// The window's contents at `size`; nullopt when the server refused (the window went
// away or is not viewable) or its pixel format is not a true-colour one.
std::optional<DecodedImage> captureWindow(X11Display& display, std::uint32_t window, PixelSize size);

}  // namespace tessal::ScreenCapture
