#pragma once

// The pure geometry of the on-screen action feedback: whether a rectangle can be
// shown, where the highlight and the 28-pixel pointer marker go among the screens,
// and how the live preview places its marker. The element rectangles come from the
// accessibility bus with the origin at the top left, like the windows that show them
// here, so the vertical flip against the primary screen's height is a parameter.

#include <optional>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal::TessalComputerPointerGeometry {

inline constexpr double markerSize = 28;
inline constexpr double highlightMargin = 5;

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// Positive finite size and finite edges.
bool isUsable(const ScreenRect& rect);
// The rectangle in window coordinates; with `flips`, y counts up from the bottom of a
// primary screen `primaryHeight` high. None for an unusable rectangle or height.
std::optional<ScreenRect> windowFrame(const ScreenRect& rect, double primaryHeight, bool flips);
// Where a marker of `size` centred near `point` stays inside `bounds`.
Point clampedCenter(Point point, const ScreenRect& bounds, double size);
// The highlight: the target grown by 5 on each side, cut to the screens' bounding box.
std::optional<ScreenRect> highlightFrame(const ScreenRect& rect, double primaryHeight,
                                         const std::vector<ScreenRect>& screens, bool flips);
// The pointer marker's square on the screen holding the larger part of the target.
std::optional<ScreenRect> desktopFrame(const ScreenRect& rect, double primaryHeight,
                                       const std::vector<ScreenRect>& screens, bool flips);
// Device pixels of a screen to the logical pixels its windows are placed in.
ScreenRect logicalRect(const ScreenRect& device, const ScreenRect& screenDevice, const ScreenRect& screenLogical,
                       double devicePixelRatio);

}  // namespace tessal::TessalComputerPointerGeometry
