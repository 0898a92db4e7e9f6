/*
 * Turns an element's rectangle into the places where its outline and pointer marker are drawn.
 * highlightFrame and desktopFrame both convert through windowFrame and then fit the result to the
 * screens; logicalRect separately maps device pixels to a screen's logical ones. Unusable input
 * gives no rectangle rather than a wrong one, except in clampedCenter and logicalRect, which
 * expect usable rectangles.
 */
#include "TessalApp/AgentTools/TessalComputerPointerGeometry.h"

#include <algorithm>
#include <cmath>

namespace tessal::TessalComputerPointerGeometry {
namespace {

std::optional<ScreenRect> intersection(const ScreenRect& a, const ScreenRect& b) {
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that merely touch share no area and count as apart.
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenRect{left, top, right - left, bottom - top};
}

// The smallest rectangle around all usable screens, gaps between them included; none when no
// screen is usable.
std::optional<ScreenRect> bounding(const std::vector<ScreenRect>& screens) {
    std::optional<ScreenRect> all;
    for (const auto& screen : screens) {
        if (!TessalComputerPointerGeometry::isUsable(screen)) continue;
        if (!all) {
            all = screen;
            continue;
        }
        const double left = std::min(all->x, screen.x);
        const double top = std::min(all->y, screen.y);
        const double right = std::max(all->x + all->width, screen.x + screen.width);
        const double bottom = std::max(all->y + all->height, screen.y + screen.height);
        all = ScreenRect{left, top, right - left, bottom - top};
    }
    return all;
}

}  // namespace

bool isUsable(const ScreenRect& rect) {
    // Written as a negated comparison so that NaN is refused too. The sums below also catch finite
    // values whose far edge overflows.
    if (!(rect.width > 0) || !(rect.height > 0)) return false;
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.x + rect.width) &&
           std::isfinite(rect.y + rect.height);
}

// With flips, the vertical axis is turned over within the primary height: at 1080, a rectangle
// with y 100 and height 50 gets y 930. Without it, primaryHeight is not looked at.
std::optional<ScreenRect> windowFrame(const ScreenRect& rect, double primaryHeight, bool flips) {
    if (!TessalComputerPointerGeometry::isUsable(rect)) return std::nullopt;
    if (!flips) return rect;
    if (!std::isfinite(primaryHeight) || primaryHeight <= 0) return std::nullopt;
    const ScreenRect candidate{rect.x, primaryHeight - (rect.y + rect.height), rect.width, rect.height};
    if (!TessalComputerPointerGeometry::isUsable(candidate)) return std::nullopt;
    return candidate;
}

// Keeps a square of this size inside the bounds: with size 40 and bounds from 0 to 1920, a centre
// at x 5 moves to 20. Bounds narrower than the square give their own middle.
Point clampedCenter(Point point, const ScreenRect& bounds, double size) {
    const double halfWidth = std::min(bounds.width, size) / 2;
    const double halfHeight = std::min(bounds.height, size) / 2;
    return {std::min(bounds.x + bounds.width - halfWidth, std::max(point.x, bounds.x + halfWidth)),
            std::min(bounds.y + bounds.height - halfHeight, std::max(point.y, bounds.y + halfHeight))};
}

std::optional<ScreenRect> highlightFrame(const ScreenRect& rect, double primaryHeight,
                                         const std::vector<ScreenRect>& screens, bool flips) {
    const auto converted = windowFrame(rect, primaryHeight, flips);
    const auto desktop = bounding(screens);
    if (!converted || !desktop) return std::nullopt;
    const ScreenRect grown{converted->x - highlightMargin, converted->y - highlightMargin,
                           converted->width + 2 * highlightMargin, converted->height + 2 * highlightMargin};
    // Clipped to the whole desktop, not to one screen, so an outline can run across two monitors.
    return intersection(grown, *desktop);
}

std::optional<ScreenRect> desktopFrame(const ScreenRect& rect, double primaryHeight,
                                       const std::vector<ScreenRect>& screens, bool flips) {
    const auto converted = windowFrame(rect, primaryHeight, flips);
    if (!converted) return std::nullopt;
    std::optional<ScreenRect> chosen;
    std::optional<ScreenRect> part;
    double area = 0;
    for (const auto& screen : screens) {
        if (!TessalComputerPointerGeometry::isUsable(screen)) continue;
        const auto overlap = intersection(screen, *converted);
        if (!overlap || !TessalComputerPointerGeometry::isUsable(*overlap)) continue;
        // The screen showing the largest part wins, and the first one on a tie. With screens
        // meeting at x 1920, an element from 1900 to 2000 goes to the second, 80 wide against 20.
        if (overlap->width * overlap->height > area) {
            area = overlap->width * overlap->height;
            chosen = screen;
            part = overlap;
        }
    }
    if (!chosen) return std::nullopt;
    const double size = std::min({markerSize, chosen->width, chosen->height});
    // Centred on the visible part, not on the whole element, so the marker points at something on
    // the chosen screen; in that example at x 1960.
    const auto center = clampedCenter({part->x + part->width / 2, part->y + part->height / 2}, *chosen, size);
    return ScreenRect{center.x - size / 2, center.y - size / 2, size, size};
}

ScreenRect logicalRect(const ScreenRect& device, const ScreenRect& screenDevice, const ScreenRect& screenLogical,
                       double devicePixelRatio) {
    // An unusable ratio counts as 1. With ratio 2 and a screen at device x 3840 and logical x
    // 1920, device x 4000 becomes 1920 + 160 / 2 = 2000.
    const double ratio = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1;
    return {screenLogical.x + (device.x - screenDevice.x) / ratio,
            screenLogical.y + (device.y - screenDevice.y) / ratio, device.width / ratio, device.height / ratio};
}

}  // namespace tessal::TessalComputerPointerGeometry
